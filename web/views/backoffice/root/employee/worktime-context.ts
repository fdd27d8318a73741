// What the rota's cells and cards share with their screen.
import type { InjectionKey } from 'vue'
import type { RotaStudio } from './worktime-editor'
import type { ShiftCandidatesState, WorktimeEditor } from './worktime-editor-state'

export interface WorktimeContext {
  editor: WorktimeEditor
  candidates: ShiftCandidatesState
  printing: { value: string | null }
  print: (studio: RotaStudio) => void
  openShiftTypes: (studio: RotaStudio) => void
  /** Shows a failed request. */
  failed: (failure: unknown) => void
}

export const WORKTIME_CONTEXT: InjectionKey<WorktimeContext> = Symbol('worktime-editor')
