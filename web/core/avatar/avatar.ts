// The customer's avatar: a description of a small drawn figure (background, skin,
// hair, eyes, nose, mouth), given by the back end as an object or as its JSON text,
// and the colours and shapes each part is drawn with.
import { MediaHelper } from '@/lib/media-helper'

export interface AvatarDescription {
  body?: string
  background?: string
  bodyColor?: string
  hair?: string
  hairColor?: string
  skin?: number | string
  eyes?: string
  mouth?: string
  nose?: string
  [field: string]: unknown
}

/** The builder's list order. */
export const HAIR_STYLES = [
  'bald',
  'balding',
  'bigcurls',
  'bobbangs',
  'bobcut',
  'buncurls',
  'buzzcut',
  'curlybun',
  'curlyhightop',
  'extralong',
  'long',
  'pigtails',
  'shortcombover',
  'mohawk',
  'bunundercut',
  'fade',
  'shortcomboverchops',
  'sidebuzz',
  'straightbun',
] as const

const HAIR_COLORS: Record<string, string> = {
  blonde: '#ffcc22',
  extrablonde: '#ffedb0',
  lightbrown: '#b16a5b',
  brown: '#92594b',
  darkbrown: '#6c4545',
  red: '#c43943',
  black: '#261f33',
}
const SKIN_COLORS: Record<string, string> = {
  '1': '#fbd2c7',
  '2': '#f2ad9b',
  '3': '#e58f7b',
  '4': '#e4a070',
  '5': '#b16a5b',
  '6': '#92594b',
}

export const AVATAR_CHOICES = {
  hairColor: ['blonde', 'extrablonde', 'lightbrown', 'brown', 'darkbrown', 'black', 'red'],
  background: ['pink', 'blue', 'orange', 'green'],
  skin: ['1', '2', '3', '4', '5'],
  eyes: ['open', 'happy', 'winkle', 'sleepy', 'glasses'],
  hair: [...HAIR_STYLES],
  mouth: ['bigsmile', 'smile', 'smirk', 'frown', 'lips', 'surprise', 'pacifier'],
  nose: ['none', 'mediumround', 'smallround', 'wrinkles'],
} as const

/** What the builder starts from for a customer without an avatar. */
export const STARTING_AVATAR: Readonly<AvatarDescription> = Object.freeze({
  body: 'round',
  background: 'transparent',
  bodyColor: '#f55d81',
  hair: 'bobbangs',
  hairColor: 'blonde',
  mouth: 'smirk',
  eyes: 'open',
  skin: 2,
  nose: 'smallround',
})

/** The description of an avatar given as an object or as JSON text; null for none. */
export function parseAvatar(value: unknown): AvatarDescription | null {
  let parsed = value
  if (typeof value === 'string') {
    if (value.trim() === '') return null
    try {
      parsed = JSON.parse(value) as unknown
    } catch {
      return null
    }
  }
  return parsed && typeof parsed === 'object' && !Array.isArray(parsed)
    ? (parsed as AvatarDescription)
    : null
}

export function hairColor(name: unknown): string {
  return (typeof name === 'string' && HAIR_COLORS[name]) || '#dbd9d9'
}

export function skinColor(skin: unknown): string {
  return SKIN_COLORS[String(skin ?? '')] ?? '#e8e8e8'
}

export function backgroundColor(name: unknown): string {
  return MediaHelper.getBackgroundColor(typeof name === 'string' ? name : undefined)
}
