import { watch } from 'vue'
import { useI18n } from 'vue-i18n'

/**
 * Keeps `<html lang>` on the interface language, so screen readers read the
 * page in the language it is shown in (the page shell declares one before the
 * interface starts).
 */
export function useDocumentLanguage(): void {
  const { locale } = useI18n({ useScope: 'global' })
  watch(
    locale,
    (language) => {
      document.documentElement.lang = language
    },
    { immediate: true },
  )
}
