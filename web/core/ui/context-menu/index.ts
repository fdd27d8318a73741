export { default as ContextMenu } from './ContextMenu.vue'
export { default as ContextMenuContent } from './ContextMenuContent.vue'
export { default as ContextMenuItem } from './ContextMenuItem.vue'
export { default as ContextMenuTrigger } from './ContextMenuTrigger.vue'
