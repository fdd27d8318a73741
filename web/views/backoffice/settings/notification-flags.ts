// Which studio events raise an incident and which send a Telegram message. Each
// incident's Telegram switch is only meaningful while the incident is raised, so it is
// locked (and saved unchanged) while its incident switch is off.
export const NOTIFICATION_FLAGS = [
  'openingIncident',
  'openingIncidentTelegram',
  'autoCloseIncident',
  'autoCloseIncidentTelegram',
  'incidentTelegram',
  'supportTelegram',
] as const

export type NotificationFlag = (typeof NOTIFICATION_FLAGS)[number]
export type NotificationSettings = Record<NotificationFlag, boolean>

/** The dialog's groups: heading key, then its switches. */
export const NOTIFICATION_GROUPS: readonly {
  heading: string
  flags: readonly NotificationFlag[]
}[] = [
  { heading: 'openingIncident', flags: ['openingIncident', 'openingIncidentTelegram'] },
  { heading: 'autoCloseIncident', flags: ['autoCloseIncident', 'autoCloseIncidentTelegram'] },
  { heading: 'incident', flags: ['incidentTelegram'] },
  { heading: 'support', flags: ['supportTelegram'] },
]

const LOCKED_BY: Partial<Record<NotificationFlag, NotificationFlag>> = {
  openingIncidentTelegram: 'openingIncident',
  autoCloseIncidentTelegram: 'autoCloseIncident',
}

export function allNotificationsOn(): NotificationSettings {
  return Object.fromEntries(NOTIFICATION_FLAGS.map((f) => [f, true])) as NotificationSettings
}

/** The stored flags laid over what the dialog holds; anything else in the answer is ignored. */
export function withStoredFlags(
  current: NotificationSettings,
  stored: unknown,
): NotificationSettings {
  const out = { ...current }
  if (stored && typeof stored === 'object') {
    const s = stored as Record<string, unknown>
    for (const flag of NOTIFICATION_FLAGS) if (typeof s[flag] === 'boolean') out[flag] = s[flag]
  }
  return out
}

export function isLocked(settings: NotificationSettings, flag: NotificationFlag): boolean {
  const by = LOCKED_BY[flag]
  return by !== undefined && !settings[by]
}

export function isTelegramFlag(flag: NotificationFlag): boolean {
  return flag.endsWith('Telegram')
}
