import { createRouter, createWebHistory, type Router, type RouterHistory } from 'vue-router'
import { useAppState } from '@/core/stores/app-state'
import { buildRoutes } from './routes'
import { decideNavigation } from './navigation-guard'

export { ROUTE_ROWS, SCREENS, DEFAULT_TRANSITION, type TransitionName } from './routes'
export { decideNavigation, ROOT_STUDIO_ID } from './navigation-guard'

/** Paths match in any letter case and with or without a trailing slash. */
export function createAppRouter(history: RouterHistory = createWebHistory('/')): Router {
  const router = createRouter({
    history,
    routes: buildRoutes(() => useAppState().isRootStudio),
    sensitive: false,
    strict: false,
  })
  router.beforeEach(() => decideNavigation(useAppState()))
  return router
}

export const router = createAppRouter()
