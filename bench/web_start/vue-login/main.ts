// The reference of the start bench: Vue alone draws the staff login form, with the same fields,
// classes and style sheet as the app's, and nothing else (no router, catalogues, store or
// start-up). What the app takes beyond this page is its own work before the form.
import { createApp } from 'vue'
import LoginForm from './LoginForm.vue'

createApp(LoginForm).mount('#app')
