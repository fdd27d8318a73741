import DOMPurify from 'dompurify'

// The only way back-end or customer HTML may reach the page: the web view can run
// terminal commands on the station, so script-bearing markup must never survive.
// Where the sanitiser cannot work (no usable DOM), the markup is escaped instead of
// passed through, so the text still shows and nothing in it runs.
export function sanitizeHtml(html: string): string {
  if (!DOMPurify.isSupported) return escapeHtml(html)
  return DOMPurify.sanitize(html, { USE_PROFILES: { html: true } })
}

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`)
}
