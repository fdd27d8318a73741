import { createApp } from 'vue'
import { createPinia } from 'pinia'
import App from './App.vue'
import { router } from './router'
import { i18n } from './i18n'
import { useAppState } from './stores/app-state'
import './style.css'

// Page bootstrap: router, catalogues, then the application store, then mount.
const app = createApp(App)
app.use(router)
app.use(i18n)
const pinia = createPinia()
app.use(pinia)
useAppState(pinia)
app.mount('#app')
