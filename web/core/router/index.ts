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
 *
 * The route table (a hundred rows, each made into a matcher) goes in only once something asks
 * for a route: a navigation that may show its screen, a look-up, or the first frame of the
 * login page having been drawn. The login form, a staff station's first view, needs none of it.
 */
export function createAppRouter(history: RouterHistory = createWebHistory('/')): Router {
  const table = buildRoutes(() => useAppState().isRootStudio)
  const router = createRouter({ history, routes: [], sensitive: false, strict: false })
  const lookUp = router.resolve
  let tableAdded = false
  const addTable = () => {
    if (tableAdded) return
    tableAdded = true
    for (const route of table) router.addRoute(route)
  }
  router.resolve = ((...args: Parameters<Router['resolve']>) => {
    addTable()
    return lookUp(...args)
  }) as Router['resolve']
  for (const name of ['getRoutes', 'hasRoute'] as const) {
    const own = router[name] as (...args: unknown[]) => unknown
    ;(router as unknown as Record<string, unknown>)[name] = (...args: unknown[]) => {
      addTable()
      return own(...args)
    }
  }
  let heldBack: RouteLocationRaw | null = null
  let watching = false
  router.beforeEach((to) => {
    const app = useAppState()
    const verdict = decideNavigation(app)
    if (screensVisible(app)) {
      if (tableAdded) return verdict
      // Taken up again against the table, which `to` was resolved without.
      addTable()
      return verdict === true ? to.fullPath : verdict
    }
    heldBack = verdict === true ? to.fullPath : verdict
    // A path is written to the address bar as it is, without the table.
    history.replace(typeof heldBack === 'string' ? heldBack : lookUp(heldBack).fullPath)
    if (!watching) {
      watching = true
      // Once the login page has drawn its first frame, while the user types.
      if (typeof requestAnimationFrame === 'function')
        requestAnimationFrame(() => setTimeout(addTable, 0))
      watch(
        () => screensVisible(app),
        (visible) => {
          if (!visible || heldBack === null) return
          const location = heldBack
          heldBack = null
          addTable()
          void router.replace(location)
        },
      )
    }
    return false
  })
  return router
}

export const router = createAppRouter()
