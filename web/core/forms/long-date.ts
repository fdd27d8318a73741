import { computed } from 'vue'
import { useI18n } from 'vue-i18n'

/**
 * A chosen day as the form dialogs write it on their date buttons: the long
 * date of the interface language, or `modalForm.pickDate` when none is chosen.
 * Every date control of a dialog uses this, so one screen never shows two forms.
 */
export function useLongDate() {
  const { t, locale } = useI18n()
  const format = computed(() => new Intl.DateTimeFormat(locale.value, { dateStyle: 'long' }))
  return {
    /** The interface language, for the calendars the buttons open. */
    locale,
    dayText(day: Date | undefined): string {
      return day && !Number.isNaN(day.getTime())
        ? format.value.format(day)
        : t('modalForm.pickDate')
    },
  }
}
