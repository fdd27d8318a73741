import DOMPurify from 'dompurify'

// The only way back-end or customer HTML may reach the page: the web view can run
// terminal commands on the station, so script-bearing markup must never survive.
// Where the sanitiser cannot work (no usable DOM), the markup is escaped instead of
// passed through, so the text still shows and nothing in it runs.
export function sanitizeHtml(html: string): string {
  if (!DOMPurify.isSupported) return escapeHtml(html)
  if (!hooked) {
    hooked = true
    // A picture in stored markup comes with no words for a screen reader to say instead: it
    // is marked as decoration rather than announced by its file name.
    DOMPurify.addHook('afterSanitizeAttributes', (node) => {
      if (node.nodeName === 'IMG' && !node.hasAttribute('alt')) node.setAttribute('alt', '')
    })
  }
  return DOMPurify.sanitize(html, { USE_PROFILES: { html: true } })
}

let hooked = false

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`)
}
