// Every kit component. Code on the start page imports from the component's own file
// instead: this index brings all of them, with the form builder, into whatever uses it.
export { default as AddButton } from './AddButton.vue'
export { default as AsyncDataTable } from './AsyncDataTable.vue'
export { default as AvatarModal } from './AvatarModal.vue'
export { default as CellView } from './CellView.vue'
export { default as ColorSelect } from './ColorSelect.vue'
export { default as ConfirmPostModal } from './ConfirmPostModal.vue'
export { default as ContentManager } from './ContentManager.vue'
export { default as ContentModal } from './ContentModal.vue'
export { default as DeleteActionModal } from './DeleteActionModal.vue'
export { default as DisabledActionTooltip } from './DisabledActionTooltip.vue'
export { default as EmptyView } from './EmptyView.vue'
export { default as LoadingView } from './LoadingView.vue'
export { default as ModalBase } from './ModalBase.vue'
export { default as ModalForm } from './ModalForm.vue'
export { default as OnlineGuard } from './OnlineGuard.vue'
export { default as PageHeader } from './PageHeader.vue'
export { default as RecordDetailsModal } from './RecordDetailsModal.vue'
export { default as RecordListPage } from './RecordListPage.vue'
export { default as RichTextView } from './RichTextView.vue'
export { default as RowActionButton } from './RowActionButton.vue'
export { default as SearchableMultiSelect } from './SearchableMultiSelect.vue'
export { default as SearchableSelect } from './SearchableSelect.vue'
export { default as StudioSelector } from './StudioSelector.vue'
export { default as SubMenu } from './SubMenu.vue'
export { default as Toaster } from './Toaster.vue'
export type { ContentModalButton } from './content-modal'
export { contentLines, NO_CONTENT, type ContentRow } from './content-rows'
export type { SubMenuItem } from './sub-menu'
export { attachMedia, uploadMedia, type StoredMedia } from './media-upload'
export type { CellContext, RowRecord, TableColumn, TableRowContext } from './table-types'
export type { CellContent } from './cell-view'
export { useToast, type ToastInput, type ToastRecord } from './use-toast'
export { emailSuggestion, KNOWN_EMAIL_DOMAINS } from './email-suggestion'
export { failureText } from './failure-text'
export { useFailureToast, useLoadedRecord, type LoadedRecord } from './use-loaded-record'

// Registered for the whole application at start-up, so templates may use it unimported.
declare module 'vue' {
  interface GlobalComponents {
    RichTextEditor: (typeof import('./RichTextEditor.vue'))['default']
  }
}
