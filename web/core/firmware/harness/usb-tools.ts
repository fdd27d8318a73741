// Test-only entry (built by the e2e suite, never part of the app build): shows
// one USB device tool by itself, the way its holder dialog would.
import { createApp, h, ref } from 'vue'
import { i18n } from '@/core/i18n'
import { TerminalUsbInstaller } from '@/core/terminal-installer'
import { DeviceWriteModal } from '@/core/firmware'
import '@/core/style.css'
import { loadTextGroups, TEXT_GROUPS } from '@/core/i18n'

const query = new URLSearchParams(location.search)
const supported = ref<string>('')

const app = createApp({
  setup() {
    return () =>
      query.get('tool') === 'firmware'
        ? h(DeviceWriteModal, {
            device: { id: query.get('id'), type: query.get('type') },
          })
        : h('div', [
            h('p', { 'data-testid': 'supported-event' }, supported.value),
            h(TerminalUsbInstaller, {
              open: true,
              onSupported: (value: boolean) => (supported.value = String(value)),
            }),
          ])
  },
})
app.use(i18n)
// Shown by itself, the component has no screen to bring its texts: all of them come first.
void loadTextGroups(TEXT_GROUPS).then(() => app.mount('#usb-tools'))
