// The stations, the stand-in and the tests keep one calendar: the studios' own. A report for
// "today" is asked by the station's day and counted by the back end's studio day; on a machine
// in another zone the two part for an hour or more around midnight.
export const STUDIO_TIME_ZONE = 'Europe/Budapest'

// Set before any worker or browser starts, so each of them inherits it.
process.env.TZ = STUDIO_TIME_ZONE
