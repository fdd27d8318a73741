import { watch } from 'vue'
import {
  createRouter,
  createWebHistory,
  type RouteLocationRaw,
  type Router,
  type RouterHistory,
} from 'vue-router'
import { useAppState } from '@/core/stores/app-state'
import { buildRoutes } from './routes'
import { decideNavigation, screensVisible } from './navigation-guard'

export { ROUTE_ROWS, SCREENS, DEFAULT_TRANSITION, type TransitionName } from './routes'
export { decideNavigation, screensVisible, ROOT_STUDIO_ID } from './navigation-guard'

/**
 * Paths match in any letter case and with or without a trailing slash.
 *
 * While the login page is up no screen may show, so a navigation then (the page's first
 * one included) is held back instead of fetching its screen: it is taken up again as soon
 * as someone has logged in, and its screen then loads while the start-up runs. Where the
 * station is going is settled at once all the same: a redirect (a station without a studio
 * goes to the company dashboard) is taken and the address shows its end.
 */
export function createAppRouter(history: RouterHistory = createWebHistory('/')): Router {
  const router = createRouter({
    history,
    routes: buildRoutes(() => useAppState().isRootStudio),
    sensitive: false,
    strict: false,
  })
  let heldBack: RouteLocationRaw | null = null
  let watching = false
  router.beforeEach((to) => {
    const app = useAppState()
    const verdict = decideNavigation(app)
    if (screensVisible(app)) return verdict
    heldBack = verdict === true ? to.fullPath : verdict
    history.replace(router.resolve(heldBack).fullPath)
    if (!watching) {
      watching = true
      watch(
        () => screensVisible(app),
        (visible) => {
          if (!visible || heldBack === null) return
          const location = heldBack
          heldBack = null
          void router.replace(location)
        },
      )
    }
    return false
  })
  return router
}

export const router = createAppRouter()
