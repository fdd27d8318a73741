// What the system logs screen's live view listens to and keeps.

/** The stream's events worth watching there, besides its unnamed messages. */
export const LOG_STREAM_EVENTS = [
  'socket_message',
  'user_auth',
  'employee_auth',
  'device_status',
  'machine.updated',
  'sync.entity',
] as const

export const LOG_ENTRY_LIMIT = 300
