import { createApp, defineAsyncComponent } from 'vue'
import { createPinia } from 'pinia'
import App from './App.vue'
import { router } from './router'
import { i18n } from './i18n'
import { useAppState } from './stores/app-state'
import { provideApiServices } from '@/services/api-service-factory'
import { startupHooks } from '@/core/startup/startup-hooks'
import { authHooks } from '@/core/auth/auth-helper'
import { applyKioskDisplayMode } from '@/core/desktop-settings/kiosk-display-mode'
import './style.css'

// Page bootstrap: the application store first (the router's guard reads it on the
// first navigation), then catalogues and router, then mount.
// A kiosk window takes the display mode stored by the environment settings.
startupHooks.applyKioskDisplayMode = () => applyKioskDisplayMode()
authHooks.applyKioskDisplayMode = () => applyKioskDisplayMode()

const app = createApp(App)
const pinia = createPinia()
app.use(pinia)
useAppState(pinia)
app.use(i18n)
app.use(router)
provideApiServices(app)
// Fetched on first use: its library would otherwise load with every page.
app.component(
  'RichTextEditor',
  defineAsyncComponent(() => import('@/core/components/RichTextEditor.vue')),
)
app.mount('#app')
