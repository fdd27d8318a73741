import { createRouter, createWebHistory, type RouteRecordRaw } from 'vue-router'

export const routes: RouteRecordRaw[] = [
  {
    path: '/:pathMatch(.*)*',
    name: 'start',
    component: () => import('@/core/views/StartView.vue'),
  },
]

export const router = createRouter({
  history: createWebHistory('/'),
  routes,
})
