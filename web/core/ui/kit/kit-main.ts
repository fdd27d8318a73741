// Development-only entry (kit.html, served by `npm run dev`): every kit component on one page.
import { createApp } from 'vue'
import { createPinia } from 'pinia'
import { i18n } from '@/core/i18n'
import { provideApiServices } from '@/services/api-service-factory'
import KitPage from './KitPage.vue'
import '@/core/style.css'

const app = createApp(KitPage)
app.use(createPinia())
app.use(i18n)
provideApiServices(app)
app.mount('#kit')
