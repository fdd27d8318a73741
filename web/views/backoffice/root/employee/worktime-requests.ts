// The rota's requests that no service operation makes: the month's shifts and
// their whole-month save, the fill by availability, a shift's candidates and its
// announcement, a shift type's requirements and the editor's studio preference.
import { apiClient } from '@/services/api-client'
import { seg } from '@/services/api-service'
import type { Id, PagedList } from '@/services/models'

type Month = { year: string | number; month: string | number }

function itemsOf<T>(body: PagedList<T> | T[] | null | undefined): T[] {
  if (Array.isArray(body)) return body
  return Array.isArray(body?.items) ? body.items : []
}

const monthQuery = ({ year, month }: Month) => ({ year: String(year), month: String(month) })

/** One studio's shift types or job types: asked as that studio, not the station's. */
export async function getStudioList<T>(
  path: '/shifts/types' | '/shifts/job-types',
  studioId: Id,
): Promise<T[]> {
  const answer = await apiClient.get<PagedList<T>>(path, {
    query: { page: 1, limit: 500 },
    headers: { 'X-Studio-Id': String(studioId) },
  })
  return itemsOf(answer.body)
}

export async function getShifts<T>(month: Month): Promise<T[]> {
  const answer = await apiClient.get<T[]>('/shifts', { query: monthQuery(month) })
  return itemsOf(answer.body)
}

/** The month's whole schedule of every studio; the answer is what is stored. */
export async function saveShifts<T>(month: Month, items: unknown[]): Promise<T[]> {
  const answer = await apiClient.post<T[]>('/shifts', items, { query: monthQuery(month) })
  return itemsOf(answer.body)
}

export async function autofillShifts<T>(month: Month, studioId: Id): Promise<T[]> {
  const answer = await apiClient.post<T[]>(
    '/shifts/autofill',
    { studioId },
    {
      query: monthQuery(month),
    },
  )
  return itemsOf(answer.body)
}

export async function getCandidates<T>(shiftId: Id | null | undefined): Promise<T> {
  const id = shiftId === undefined || shiftId === null || shiftId === '' ? 'unsaved' : shiftId
  const answer = await apiClient.get<T>(`/shifts/${seg(id)}/availabilities`)
  return answer.body
}

export async function announceShift<T>(shiftId: Id): Promise<T> {
  const answer = await apiClient.post<T>(`/shifts/${seg(shiftId)}/announce`, undefined)
  return answer.body
}

export async function saveRequirements(
  shiftTypeId: Id,
  requirements: Array<{ jobTypeId: Id; amount: number | null }>,
): Promise<void> {
  await apiClient.post(`/shifts/types/${seg(shiftTypeId)}/requirements`, { requirements })
}

/** Every job type, for the requirements of one shift type. */
export async function getAllJobTypes<T>(): Promise<T[]> {
  const answer = await apiClient.get<PagedList<T>>('/shifts/job-types', { query: { limit: 1000 } })
  return itemsOf(answer.body)
}

export const STUDIOS_PREFERENCE = 'worktime_editor_studios'

/** The shown studios' ids; undefined when none is stored or it cannot be read. */
export async function getShownStudios(): Promise<string[] | undefined> {
  const answer = await apiClient.get<{ value?: unknown }>(`/my/preferences/${STUDIOS_PREFERENCE}`)
  const value = answer.body?.value
  if (typeof value !== 'string' || value === '') return undefined
  const list: unknown = JSON.parse(value)
  return Array.isArray(list) ? list.map(String) : undefined
}

export async function saveShownStudios(ids: string[]): Promise<void> {
  await apiClient.post('/my/preferences', { name: STUDIOS_PREFERENCE, value: JSON.stringify(ids) })
}

/** Every duty template, for the studio duty board's column. */
export async function getBoardTemplates<T>(): Promise<T[]> {
  const answer = await apiClient.get<PagedList<T>>('/duties/templates', { query: { limit: 500 } })
  return itemsOf(answer.body)
}

/** The duties placed on the current studio's week. */
export async function getStudioDuties<T>(): Promise<T[]> {
  const answer = await apiClient.get<PagedList<T>>('/duties/studio', { query: { limit: 500 } })
  return itemsOf(answer.body)
}

/** Replaces the current studio's board with every duty sent. */
export async function saveStudioDuties(
  duties: Array<{ templateId: Id; id: string; day: number; dayType: string }>,
): Promise<void> {
  await apiClient.post('/duties/studio', { duties })
}

/** The caller's own shifts of a month. */
export async function getOwnShifts<T>(month: Month): Promise<T[]> {
  const answer = await apiClient.get<T[]>('/shifts/my', { query: monthQuery(month) })
  return itemsOf(answer.body)
}

/** Accepts the caller's assigned shifts of a month; the answer is the own list after it. */
export async function acceptOwnShifts<T>(month: Month): Promise<T[]> {
  const answer = await apiClient.post<T[]>('/shifts/my/accept', undefined, {
    query: monthQuery(month),
  })
  return itemsOf(answer.body)
}

/** The shifts of a month that ask for the caller's availability, and the caller's answers. */
export async function getAvailability<S, A>(month: Month): Promise<{ offered: S[]; answers: A[] }> {
  const offered = await apiClient.get<S[]>('/shifts/my/availability/shifts', {
    query: monthQuery(month),
  })
  const answers = await apiClient.get<A[]>('/shifts/my/availability', { query: monthQuery(month) })
  return { offered: itemsOf(offered.body), answers: itemsOf(answers.body) }
}

export async function saveAvailability(
  month: Month,
  answers: Array<{ available: boolean | null; shiftId: Id }>,
): Promise<void> {
  await apiClient.post('/shifts/my/availability', answers, { query: monthQuery(month) })
}
