/** The studio that shows its own logo instead of the company's. */
export const ALTERNATIVE_LOGO_STUDIO_ID = 'f3392031-ff83-4371-8232-fb51070bb92c'
/** Full-screen toggle of the minimal header: only on windows at least this wide. */
export const FULLSCREEN_TOGGLE_MIN_WIDTH = 1024
