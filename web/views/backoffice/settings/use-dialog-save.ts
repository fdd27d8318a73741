// The save of the hub's own (non-form) dialogs: one request at a time, the success
// toast and the dialog's end, or the generic error toast with the dialog left open.
import { ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { useFailureToast } from '@/core/components/use-loaded-record'
import { useToast } from '@/core/components/use-toast'

export function useDialogSave(saved: () => void) {
  const { t } = useI18n()
  const { toast } = useToast()
  const showFailure = useFailureToast()
  const saving = ref(false)

  async function save(send: () => Promise<void>) {
    if (saving.value) return
    saving.value = true
    try {
      await send()
      toast({
        title: t('modalForm.success.title'),
        description: t('modalForm.success.description'),
      })
      saved()
    } catch {
      showFailure(null)
    } finally {
      saving.value = false
    }
  }

  return { saving, save }
}
