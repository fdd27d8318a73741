// What the POS screens read from and send to the back end, as pure functions:
// staff names, the binding editor's form and its save body, the test payment's answer.
import { ApiFailure } from '@/services/api-client'
import type { ApiErrorBody } from '@/services/models'

type Rec = Record<string, unknown>

/** Device kinds whose staff binding is edited here. */
export const TERMINAL_TYPE = 'terminal'
export const FISCAL_CASH_REGISTER_TYPE = 'fiscal_cash_register'

/** Value of the company select that stands for no company (a select item cannot be empty). */
export const NO_SUBCOMPANY = '__none__'

/** Limits of the binding editor's look-ups. */
export const SUBCOMPANY_LIMIT = 200
export const EMPLOYEE_SEARCH_LIMIT = 30

/** Debounce of the staff search: still for this long, at most this long after the first change. */
export const SEARCH_WAIT_MS = 250
export const SEARCH_MAX_WAIT_MS = 500

function isRecord(value: unknown): value is Rec {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function text(value: unknown): string {
  if (value === undefined || value === null) return ''
  return typeof value === 'string' ? value : String(value)
}

/** The employee of a binding entry: the wrapped `employee`, else the entry itself. */
export function employeeOf(entry: unknown): Rec | undefined {
  if (!isRecord(entry)) return undefined
  return isRecord(entry.employee) ? entry.employee : entry
}

/** The id of a binding entry: the wrapped employee's `id`, else the entry's own. */
export function employeeIdOf(entry: unknown): string {
  if (!isRecord(entry)) return ''
  const wrapped = isRecord(entry.employee) ? text(entry.employee.id) : ''
  return wrapped !== '' ? wrapped : text(entry.id)
}

/**
 * How a staff member is named on the POS screens: the user's first and last
 * name; without a user (or with a nameless one) the employee's `name`, else its
 * `id`, else "?". Takes an employee or a wrapper whose `employee` is one.
 */
export function employeeDisplayName(entry: unknown): string {
  const employee = employeeOf(entry)
  if (!employee) return '?'
  const user = employee.user
  if (isRecord(user)) {
    const full = `${text(user.firstName)} ${text(user.lastName)}`.trim()
    if (full !== '') return full
  }
  const name = text(employee.name).trim()
  if (name !== '') return name
  const id = text(employee.id)
  return id !== '' ? id : '?'
}

export interface StaffEntry {
  id: string
  label: string
}

/** The assigned staff of a device record, in its order; entries without an id, and repeats, are left out. */
export function assignedStaff(employees: unknown): StaffEntry[] {
  if (!Array.isArray(employees)) return []
  const out: StaffEntry[] = []
  const seen = new Set<string>()
  for (const entry of employees) {
    const id = employeeIdOf(entry)
    if (id === '' || seen.has(id)) continue
    seen.add(id)
    out.push({ id, label: employeeDisplayName(entry) })
  }
  return out
}

/** The companies offered: `id` and `name` of each well-formed entry. */
export function subcompanyOptions(items: unknown[]): Array<{ id: string; name: string }> {
  return items.filter(isRecord).flatMap((s) => {
    const id = text(s.id)
    return id === '' ? [] : [{ id, name: text(s.name) || id }]
  })
}

export interface BindingForm {
  ap: string
  subcompanyId: string
  employees: StaffEntry[]
}

/** The form as a loaded device fills it. */
export function bindingForm(device: Rec | null | undefined): BindingForm {
  const sub = text(device?.subcompanyId)
  return {
    ap: text(device?.ap),
    subcompanyId: sub === '' ? NO_SUBCOMPANY : sub,
    employees: assignedStaff(device?.employees),
  }
}

/** The save body: the staff ids in list order; for a terminal also `ap` and `subcompanyId` when set. */
export function bindingBody(deviceType: unknown, form: BindingForm): Rec {
  const body: Rec = { employees: form.employees.map((e) => e.id) }
  if (deviceType !== TERMINAL_TYPE) return body
  const ap = form.ap.trim()
  if (ap !== '') body.ap = ap
  if (form.subcompanyId !== NO_SUBCOMPANY && form.subcompanyId !== '') {
    body.subcompanyId = form.subcompanyId
  }
  return body
}

/** The line under the form after a refused save: the answer's `message`, else null (the caller's fallback). */
export function refusalMessage(failure: unknown): string | null {
  if (!(failure instanceof ApiFailure)) return null
  const body = failure.answer?.body
  if (!isRecord(body)) return null
  const message = (body as ApiErrorBody).message
  if (Array.isArray(message)) {
    const parts = message.map(text).filter((m) => m !== '')
    return parts.length > 0 ? parts.join(', ') : null
  }
  return typeof message === 'string' && message.trim() !== '' ? message : null
}

/** The back end's answer to a test payment. */
export interface TerminalCommand {
  id?: unknown
  status?: unknown
  payload?: unknown
}

export interface PaymentResult {
  id: string
  status: string
  /** Present only when the payload parsed as a JSON object. */
  amount?: string
  transactionId?: string
}

function parsedPayload(payload: unknown): Rec | undefined {
  if (isRecord(payload)) return payload
  if (typeof payload !== 'string' || payload.trim() === '') return undefined
  try {
    const parsed: unknown = JSON.parse(payload)
    return isRecord(parsed) ? parsed : undefined
  } catch {
    return undefined
  }
}

/** The shown result of a test payment; a payload that is not JSON adds nothing. */
export function paymentResult(command: unknown): PaymentResult {
  const c = isRecord(command) ? command : {}
  const out: PaymentResult = { id: text(c.id), status: text(c.status) }
  const payload = parsedPayload(c.payload)
  if (payload) {
    out.amount = text(payload.amount)
    const tx = payload.transactionId
    if (tx !== undefined && tx !== null && tx !== '') out.transactionId = text(tx)
  }
  return out
}
