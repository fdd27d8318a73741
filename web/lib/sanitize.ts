import DOMPurify from 'dompurify'

// The only way back-end or customer HTML may reach the page: the web view can run
// terminal commands on the station, so script-bearing markup must never survive.
export function sanitizeHtml(html: string): string {
  return DOMPurify.sanitize(html, { USE_PROFILES: { html: true } })
}
