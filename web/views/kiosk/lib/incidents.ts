// What the kiosk's problem report and feedback send: one incident each.
import { apiClient } from '@/services/api-client'

/** A successful report closes its dialog after this long. */
export const CLOSE_AFTER_SUCCESS_MS = 2500

export type IncidentKind = 'problem' | 'feedback'
export type IncidentSeverity = 'medium' | 'low'

export const PROBLEM_CATEGORIES = ['equipment', 'payment', 'software', 'other'] as const
export type ProblemCategory = (typeof PROBLEM_CATEGORIES)[number]

export interface Incident {
  message: string
  severity: IncidentSeverity
}

/** The incident of a dialog; `label` is the category's (problem) or the title's (feedback) text. */
export function incidentOf(
  kind: IncidentKind,
  label: string,
  phone: string,
  text: string,
): Incident {
  const tail = `Tel: ${phone.trim()}\n\n${text.trim()}`
  return kind === 'problem'
    ? { message: `[${label}] ${tail}`, severity: 'medium' }
    : { message: `${label} - ${tail}`, severity: 'low' }
}

export async function sendIncident(incident: Incident): Promise<void> {
  await apiClient.post('/kiosk/incidents', incident)
}
