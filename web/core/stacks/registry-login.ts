// Whether the registry login of the stack tab succeeded in this page. The
// settings dialog keeps showing it across its tabs, while the tab's panel is
// made afresh each time the tab is shown.
import { ref } from 'vue'

export const registryLoggedIn = ref(false)

/** Forgets the login (tests only). */
export function resetRegistryLoginForTests(): void {
  registryLoggedIn.value = false
}
