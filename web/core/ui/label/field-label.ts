// Where a field's visible label and its control meet. A label's `for` names an input for
// every reader, but a control drawn as a button (a select, a look-up, a date picker)
// takes its name only from `aria-labelledby`: without it, a screen reader announces the
// button's current value or nothing at all. A field provides its label's id here; the
// label marks itself shown, and the control points at it only while it is.
import {
  inject,
  onBeforeUnmount,
  onMounted,
  provide,
  ref,
  useId,
  type InjectionKey,
  type Ref,
} from 'vue'

export interface FieldLabel {
  id: string
  shown: Ref<boolean>
}

const FIELD_LABEL: InjectionKey<FieldLabel> = Symbol('field-label')

/** Opens a field: its label and its control below this component meet through it. */
export function provideFieldLabel(id: string = `${useId()}-label`): FieldLabel {
  const label: FieldLabel = { id, shown: ref(false) }
  provide(FIELD_LABEL, label)
  return label
}

/** The field this component stands in, if any. */
export function useFieldLabel(): FieldLabel | undefined {
  return inject(FIELD_LABEL, undefined)
}

/** For the label itself: its id, shown while the calling component is mounted. */
export function useShownFieldLabel(): FieldLabel | undefined {
  const label = useFieldLabel()
  if (label) {
    onMounted(() => (label.shown.value = true))
    onBeforeUnmount(() => (label.shown.value = false))
  }
  return label
}

/** The value of a control's `aria-labelledby`: the field's label while it is shown. */
export function labelledBy(label: FieldLabel | undefined): string | undefined {
  return label?.shown.value ? label.id : undefined
}
