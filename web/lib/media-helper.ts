// Avatar colours and the addresses of media pictures.
import { helperContext } from './helper-context'

const BACKGROUNDS: Record<string, string> = {
  gray: '#bbbcbf',
  blue: '#456dff',
  orange: '#f29c65',
  green: '#6dbb58',
  pink: '#ff7a9a',
}

export const NO_IMAGE = '/no_image.png'

export const MediaHelper = {
  getBackgroundColor(name: string | null | undefined): string {
    return (name && Object.hasOwn(BACKGROUNDS, name) && BACKGROUNDS[name]) || BACKGROUNDS.pink!
  },

  /** A picture the page loads itself, so the company goes in the query instead of a header. */
  getImageUrl(mediaId: string | number | null | undefined): string {
    if (mediaId === undefined || mediaId === null || mediaId === '') return NO_IMAGE
    const { baseUrl, companyId } = helperContext().mediaSource()
    const base = baseUrl.replace(/\/+$/, '')
    return `${base}/media/${encodeURIComponent(String(mediaId))}/download?X-Company-Id=${encodeURIComponent(companyId)}`
  },
}
