// The fiscal documents of paid purchases, sent to the gateway as the platform's
// back end sends them: one `ref` per document, derived from the purchase, so a
// resend after a time-out or an outage is the same document and never a second
// print. A document the gateway could not be reached for stays pending and is
// sent again until it is accepted; one the gateway refused stays refused, with
// its reason. An accepted document is followed until its job ends: one the
// register refused because its day was not open (it restarted closed, or its day
// was closed on its keypad) is sent again with its ref once the day is opened,
// unless the register asks for the day to be opened on it by hand, which is the
// cashier's to do. The fiscal day opens with the cashier session and closes with
// its close, once the session's documents are through.
import { randomUUID } from 'node:crypto'
import type { Entity, Store } from './store.ts'
import { errorBody, HttpError } from './store.ts'
import { GatewayUnreachable, type GatewayAnswer, type GatewayLink } from './fiscal-gateway.ts'
import {
  amountOf,
  cashOf,
  openSessionOf,
  PAYMENTS,
  registerFor,
  registerHolds,
  SESSIONS,
} from './money-records.ts'
import { DEPOSIT_LINE, type CardChange } from './card-deposits.ts'

export const DOCUMENTS = 'fiscal-documents'
const RESEND_EVERY_MS = 1000
/** How long the day's opening may take before a receipt goes after it anyway. */
const DAY_OPEN_WAIT_S = 10
const DEFAULT_VAT = '27'
/** The gateway's reason code for a storno a customer asked for. */
const STORNO_REASON = 8

type Json = Record<string, unknown>
export type DocumentKind = 'receipt' | 'storno' | 'refund' | 'cash_movement' | 'day_close'
/** The gateway's operation route of each kind of document. */
const ROUTES: Record<DocumentKind, string> = {
  receipt: 'receipts',
  storno: 'storno',
  refund: 'refund',
  cash_movement: 'cash-movements',
  day_close: 'day/close',
}
/** Job states after which the job changes only by the cashier's word, if at all. */
const STABLE = new Set([
  'DONE',
  'FAILED',
  'CANCELLED',
  'AWAITING_OPERATOR',
  'SENT_UNCONFIRMED',
  'UNKNOWN',
])
/** Job states that never change again. */
const FINAL = new Set(['DONE', 'FAILED', 'CANCELLED'])
/**
 * How often one document may have the day opened for it: a register that refuses
 * again right after its day was opened is not opened again and again.
 */
const DAY_OPENINGS_PER_DOCUMENT = 3
const DAY_OPEN_REFS_TRIED = 20
const WAITS_FOR_DAY =
  'A pénztárgép napja a kasszazárással lezárult: a bizonylat a következő kasszanyitás napjára kerül.'

/**
 * How a cash movement of the till reads on the register: money put in, taken out,
 * taken to the safe (a skim) and a wage paid out of it.
 */
const MOVEMENT_DOCUMENTS: Record<string, { direction: 'in' | 'out'; reason_code: string }> = {
  in: { direction: 'in', reason_code: 'OTHER' },
  out: { direction: 'out', reason_code: 'OTHER' },
  safe_deposit: { direction: 'out', reason_code: 'SKIM' },
  payout: { direction: 'out', reason_code: 'WAGE' },
}

/** The one reference of a cash movement's document. */
export function movementRef(movementId: unknown): string {
  return `cash-movement-${String(movementId)}`
}

/** The one reference of a cashier session's day close. */
export function dayCloseRef(sessionId: unknown): string {
  return `day-close-${String(sessionId)}`
}

function sessionDevice(session: Entity | undefined): string {
  const device = (session?.fiscalDevice ?? null) as Entity | null
  return typeof device?.gatewayDeviceId === 'string' ? device.gatewayDeviceId : ''
}

const isRecord = (value: unknown): value is Json =>
  typeof value === 'object' && value !== null && !Array.isArray(value)

/** The one reference of a purchase's document of a kind. */
export function documentRef(checkoutId: unknown, kind: DocumentKind): string {
  return `checkout-${String(checkoutId)}-${kind}`
}

interface Line {
  name: string
  qty: number
  gross_unit_price: number
  vat_code: string
}

function line(name: string, qty: number, total: number): Line {
  const whole = Math.round(total)
  // A line price the quantity does not divide is printed as one line of the whole.
  if (qty > 1 && Number.isInteger(qty) && whole % qty === 0)
    return { name, qty, gross_unit_price: whole / qty, vat_code: DEFAULT_VAT }
  return {
    name: qty === 1 ? name : `${qty} x ${name}`,
    qty: 1,
    gross_unit_price: whole,
    vat_code: DEFAULT_VAT,
  }
}

function linesOf(store: Store, checkout: Entity): Line[] {
  const id = String(checkout.id)
  const of = (collection: string) =>
    store.all(collection).filter((r) => String(r.checkoutId) === id)
  const lines: Line[] = []
  for (const s of of('checkout-sessions')) {
    const minutes = Math.round(amountOf(s.seconds) / 60)
    lines.push(line(`${String(s.deviceName ?? 'Szolárium')} ${minutes} perc`, 1, amountOf(s.price)))
  }
  for (const item of of('checkout-items')) {
    const product = (item.product ?? {}) as Entity
    lines.push(
      line(String(product.name ?? 'Termék'), amountOf(item.quantity) || 1, amountOf(item.price)),
    )
  }
  for (const pass of of('checkout-passes')) {
    const type = (pass.passType ?? {}) as Entity
    lines.push(line(String(type.name ?? 'Bérlet'), 1, amountOf(pass.price)))
  }
  const card = (checkout.cardChange ?? null) as CardChange | null
  if (card?.assigned && card.deposit > 0) lines.push(line(DEPOSIT_LINE, 1, card.deposit))
  return lines
}

function tendersOf(store: Store, checkout: Entity, total: number) {
  const paid = store
    .all(PAYMENTS)
    .filter((p) => String(p.checkoutId) === String(checkout.id))
    .find((p) => p.mode === 'cash' || p.mode === 'card' || p.mode === 'kiosk')
  // The gateway rounds the cash part itself: the tender is the lines' total.
  return [{ method: paid?.mode === 'cash' ? 'CASH' : 'CARD', amount: total }]
}

function customerName(checkout: Entity): string {
  const user = (checkout.user ?? null) as Entity | null
  const name = [user?.lastName, user?.firstName].filter(Boolean).join(' ')
  return name === '' ? 'Vásárló' : name
}

/**
 * The cashier session a purchase's documents go with: its own, or, for a kiosk's
 * purchase (sold without a cashier), the studio's open one.
 */
function sessionOf(store: Store, checkout: Entity): Entity | undefined {
  const ref = (checkout.cashierSession ?? {}) as Entity
  const own = store.find(SESSIONS, String(ref.id ?? checkout.cashierSessionId ?? ''))
  return own ?? openSessionOf(store, String(checkout.studioId ?? ''))
}

/**
 * The register that prints a purchase's documents: the one its cashier session opened
 * the day with, else the studio's own fiscal register (a kiosk sells with no shift open).
 */
function gatewayDeviceOf(store: Store, checkout: Entity): string {
  const device = sessionDevice(sessionOf(store, checkout))
  if (device !== '') return device
  if (checkout.source !== 'kiosk') return ''
  const own = store
    .all('devices')
    .find(
      (d) =>
        d.type === 'fiscal_cash_register' &&
        String(d.studioId ?? '') === String(checkout.studioId ?? '') &&
        typeof d.gatewayDeviceId === 'string',
    )
  return own ? String(own.gatewayDeviceId) : ''
}

function answerError(answer: GatewayAnswer): string {
  const body = isRecord(answer.body) ? answer.body : {}
  if (typeof body.message_hu === 'string') return body.message_hu
  if (Array.isArray(body.detail))
    return body.detail.map((d) => (isRecord(d) ? String(d.msg ?? '') : String(d))).join(', ')
  return `gateway answered ${answer.status}`
}

export class FiscalDocuments {
  private timer: NodeJS.Timeout | undefined
  private ticking = false
  private sending = new Set<string>()
  /** One day opening at a time per register, so documents refused together open it once. */
  private opening = new Map<string, Promise<void>>()
  /** Day openings that reached DONE per cashier session: the next one needs a ref of its own. */
  private opened = new Map<string, number>()

  constructor(
    private readonly store: Store,
    private readonly gateway: GatewayLink,
    private readonly now: () => number,
  ) {}

  /** Starts sending pending documents again and again, until they are accepted. */
  start(): void {
    if (this.timer || !this.gateway.configured) return
    this.timer = setInterval(() => void this.tick(), RESEND_EVERY_MS)
    this.timer.unref()
  }

  stop(): void {
    if (this.timer) clearInterval(this.timer)
    this.timer = undefined
  }

  of(checkoutId: unknown, kind: DocumentKind): Entity | undefined {
    return this.store.find(DOCUMENTS, documentRef(checkoutId, kind))
  }

  /** Books the receipt of a paid purchase and sends it; none without a fiscal register. */
  receipt(checkout: Entity): Entity | undefined {
    const total = Math.round(amountOf(checkout.total ?? checkout.subtotal))
    const device = gatewayDeviceOf(this.store, checkout)
    if (device === '' || total <= 0 || !this.gateway.configured) return undefined
    const ref = documentRef(checkout.id, 'receipt')
    const existing = this.store.find(DOCUMENTS, ref)
    if (existing) return existing
    const body = {
      ref,
      items: linesOf(this.store, checkout),
      payments: tendersOf(this.store, checkout, total),
      customer: null,
      meta: { checkoutId: checkout.id },
    }
    return this.bookFor(checkout, 'receipt', device, body)
  }

  /**
   * Books the storno of a purchase's receipt. A receipt the register did not
   * print needs none; one whose outcome is still open cannot be reversed yet.
   */
  async storno(checkout: Entity): Promise<Entity | undefined> {
    const receipt = this.of(checkout.id, 'receipt')
    if (!receipt || receipt.state === 'refused') return undefined
    const existing = this.of(checkout.id, 'storno')
    if (existing) return existing
    const job = receipt.jobId ? await this.job(String(receipt.jobId)) : null
    const state = String(job?.state ?? '')
    if (state === 'FAILED' || state === 'CANCELLED') return undefined
    if (state !== 'DONE')
      throw new HttpError(
        409,
        errorBody(
          409,
          'A vásárlás nyugtája még nincs kinyomtatva: a sztornó a nyugta lezárása után küldhető.',
        ),
      )
    const result = isRecord(job?.result) ? job.result : {}
    const body = {
      ref: documentRef(checkout.id, 'storno'),
      original: {
        z_no: typeof result.z_no === 'number' ? result.z_no : null,
        receipt_no: typeof result.receipt_no === 'number' ? result.receipt_no : null,
        date: String(job?.updated_at ?? '').slice(0, 10) || null,
        ap_number: null,
      },
      reason_code: STORNO_REASON,
      customer: { name: customerName(checkout) },
      items: (receipt.body as Json).items,
      payments: (receipt.body as Json).payments,
    }
    return this.bookFor(checkout, 'storno', String(receipt.gatewayDeviceId), body)
  }

  /**
   * Books the refund document of a purchase that paid money back in cash: what
   * went back over the counter, paid out in cash. It names no earlier receipt,
   * since a deposit taken back was sold on another day's document.
   */
  refund(checkout: Entity): Entity | undefined {
    const total = Math.round(amountOf(checkout.total ?? checkout.subtotal))
    const device = gatewayDeviceOf(this.store, checkout)
    if (device === '' || total >= 0 || !this.gateway.configured) return undefined
    const ref = documentRef(checkout.id, 'refund')
    const existing = this.store.find(DOCUMENTS, ref)
    if (existing) return existing
    const card = (checkout.cardChange ?? null) as CardChange | null
    const body = {
      ref,
      original: { z_no: null, receipt_no: null, date: null, ap_number: null },
      reason_code: STORNO_REASON,
      customer: { name: customerName(checkout) },
      items: [line(card?.unassigned ? DEPOSIT_LINE : 'Visszatérítés', 1, -total)],
      // The gateway rounds the cash part itself, as on a receipt.
      payments: [{ method: 'CASH', amount: -total }],
    }
    return this.bookFor(checkout, 'refund', device, body)
  }

  /**
   * Opens the fiscal day on the register the cashier session opened with, with the
   * float counted into the drawer: the register is ready before the first sale. One
   * the gateway could not be reached for is opened before the session's next document.
   * It is sent even when the gateway holds a day open: that may be a day the register
   * lost since (the gateway restarted, the session before it never closed), and a
   * register whose day is open only refuses it.
   */
  dayOpen(session: Entity): void {
    const device = sessionDevice(session)
    if (device === '' || !this.gateway.configured) return
    this.ensureDayOpen(device, session, true).catch(() => undefined)
  }

  /**
   * Books the close of the fiscal day the session opened; it goes to the register once
   * every document of the session is through, so none is left for a closed day.
   */
  dayClose(session: Entity): Entity | undefined {
    const device = sessionDevice(session)
    if (device === '' || !this.gateway.configured) return undefined
    const ref = dayCloseRef(session.id)
    const existing = this.store.find(DOCUMENTS, ref)
    if (existing) return existing
    return this.book({ checkoutId: null, cashierSessionId: session.id }, 'day_close', device, {
      ref,
    })
  }

  /** Books the document of cash put into or taken out of the till; none without a register. */
  cashMovement(movement: Entity, session: Entity): Entity | undefined {
    const device = sessionDevice(session)
    const kind = MOVEMENT_DOCUMENTS[String(movement.type)]
    const amount = Math.round(amountOf(movement.amount))
    if (device === '' || !kind || amount <= 0 || !this.gateway.configured) return undefined
    const ref = movementRef(movement.id)
    const existing = this.store.find(DOCUMENTS, ref)
    if (existing) return existing
    return this.book({ checkoutId: null, cashierSessionId: session.id }, 'cash_movement', device, {
      ref,
      ...kind,
      amount,
    })
  }

  private bookFor(checkout: Entity, kind: DocumentKind, device: string, body: Json): Entity {
    const links = { checkoutId: checkout.id, cashierSessionId: sessionOf(this.store, checkout)?.id }
    return this.book(links, kind, device, body)
  }

  private book(
    links: { checkoutId: unknown; cashierSessionId: unknown },
    kind: DocumentKind,
    device: string,
    body: Json,
  ): Entity {
    const ref = String(body.ref)
    const doc = this.store.create(DOCUMENTS, {
      id: ref,
      ref,
      kind,
      checkoutId: links.checkoutId ?? null,
      cashierSessionId: links.cashierSessionId ?? null,
      gatewayDeviceId: device,
      body,
      state: 'pending',
      jobId: null,
      attempts: 0,
      lastError: null,
      jobState: null,
      dayOpenings: 0,
      createdAt: new Date(this.now() * 1000).toISOString(),
    })
    void this.send(doc)
    return doc
  }

  private async job(jobId: string): Promise<Json | null> {
    try {
      const answer = await this.gateway.request('GET', `/v1/jobs/${encodeURIComponent(jobId)}`)
      return answer.status === 200 && isRecord(answer.body) ? answer.body : null
    } catch (error) {
      if (error instanceof GatewayUnreachable)
        throw new HttpError(502, errorBody(502, 'A pénztárgép-gateway nem érhető el.'))
      throw error
    }
  }

  private async tick(): Promise<void> {
    if (this.ticking) return
    this.ticking = true
    try {
      await this.sendPending()
      await this.follow()
    } finally {
      this.ticking = false
    }
  }

  async sendPending(): Promise<void> {
    for (const doc of this.store.all(DOCUMENTS)) if (doc.state === 'pending') await this.send(doc)
  }

  /** Reads the jobs of accepted documents until they end; a day refusal sends one again. */
  async follow(): Promise<void> {
    for (const doc of this.store.all(DOCUMENTS)) {
      if (doc.state !== 'submitted' || typeof doc.jobId !== 'string') continue
      if (FINAL.has(String(doc.jobState ?? ''))) continue
      const seen = doc.jobState
      let job: Json | null
      try {
        job = await this.job(doc.jobId)
      } catch {
        continue // not reachable now: read again on the next round
      }
      // Sent again meanwhile (another round read it first): this reading is out of date.
      if (!job || doc.state !== 'submitted' || doc.jobState !== seen) continue
      doc.jobState = job.state ?? null
      if (job.state === 'FAILED' && this.againOnOpenDay(doc, job)) {
        doc.state = 'pending'
        doc.jobState = null
        doc.lastError = isRecord(job.error) ? (job.error.message_hu ?? null) : null
      }
    }
  }

  /**
   * Whether a failed document goes again once the day is opened: the register refused it
   * for want of an open day and asked no one to open it by hand, and the day it belongs to
   * is still the session's (the session is open, or its close has not gone yet).
   */
  private againOnOpenDay(doc: Entity, job: Json): boolean {
    const error = isRecord(job.error) ? job.error : {}
    if (error.error !== 'DAY_NOT_OPEN' || (error.operator_action ?? null) !== null) return false
    if (doc.kind === 'day_close') return false
    if (amountOf(doc.dayOpenings) >= DAY_OPENINGS_PER_DOCUMENT) return false
    return this.dayMayOpen(doc)
  }

  /**
   * A session's day is not opened again once its close went to the register: a document
   * of a closed session (a wage paid out after the close, a storno asked for later) goes
   * to the register within the day of the studio's next open session, and waits until then.
   */
  private dayMayOpen(doc: Entity): boolean {
    const session = this.store.find(SESSIONS, String(doc.cashierSessionId ?? ''))
    if (!session?.endedAt) return true
    const close = this.store.find(DOCUMENTS, dayCloseRef(session.id))
    if (!close || close.state === 'pending') return true
    return openSessionOf(this.store, String(session.studioId ?? '')) !== undefined
  }

  /** The session's other documents are all through: none waits to be sent or printed. */
  private sessionThrough(close: Entity): boolean {
    return this.store
      .all(DOCUMENTS)
      .filter(
        (d) =>
          d !== close &&
          String(d.cashierSessionId ?? '') === String(close.cashierSessionId ?? '') &&
          d.gatewayDeviceId === close.gatewayDeviceId,
      )
      .every(
        (d) => d.state === 'refused' || (d.state === 'submitted' && STABLE.has(String(d.jobState))),
      )
  }

  /** One attempt; the same ref each time, so the gateway keeps one job for it. */
  private async send(doc: Entity): Promise<void> {
    const ref = String(doc.ref)
    if (this.sending.has(ref)) return
    if (doc.kind === 'day_close' && !this.sessionThrough(doc)) return
    if (doc.kind !== 'day_close' && !this.dayMayOpen(doc)) {
      doc.lastError = WAITS_FOR_DAY
      return
    }
    this.sending.add(ref)
    try {
      doc.attempts = amountOf(doc.attempts) + 1
      const device = encodeURIComponent(String(doc.gatewayDeviceId))
      if (doc.kind !== 'day_close') await this.openDay(doc)
      const path = ROUTES[doc.kind as DocumentKind] ?? ROUTES.receipt
      const answer = await this.gateway.request('POST', `/v1/devices/${device}/${path}`, doc.body)
      if (answer.status >= 200 && answer.status < 300 && isRecord(answer.body)) {
        doc.state = 'submitted'
        doc.jobId = answer.body.job_id ?? null
        doc.jobState = answer.body.state ?? null
        doc.lastError = null
      } else if (answer.status >= 500) {
        doc.lastError = answerError(answer)
      } else {
        doc.state = 'refused'
        doc.lastError = answerError(answer)
      }
    } catch (error) {
      // Not reached, or no answer in time: it stays pending and goes again with the same ref.
      doc.lastError = error instanceof Error ? error.message : String(error)
    } finally {
      this.sending.delete(ref)
    }
  }

  /** A register takes documents only in an open day: one not open yet is opened first. */
  private async openDay(doc: Entity): Promise<void> {
    const own = this.store.find(SESSIONS, String(doc.cashierSessionId ?? ''))
    const session =
      own?.endedAt && own.studioId !== undefined
        ? (openSessionOf(this.store, String(own.studioId)) ?? own)
        : own
    const before = this.opened.get(String(session?.id ?? '')) ?? 0
    await this.ensureDayOpen(String(doc.gatewayDeviceId), session)
    if ((this.opened.get(String(session?.id ?? '')) ?? 0) > before)
      doc.dayOpenings = amountOf(doc.dayOpenings) + 1
  }

  /** Opens the register's day unless the gateway knows it open (or in any case); one at a time. */
  private ensureDayOpen(
    gatewayDevice: string,
    session: Entity | undefined,
    always = false,
  ): Promise<void> {
    const before = this.opening.get(gatewayDevice) ?? Promise.resolve()
    const next = before
      .catch(() => undefined)
      .then(() => this.openDayNow(gatewayDevice, session, always))
    this.opening.set(gatewayDevice, next)
    const forget = () => {
      if (this.opening.get(gatewayDevice) === next) this.opening.delete(gatewayDevice)
    }
    next.then(forget, forget)
    return next
  }

  private async openDayNow(
    gatewayDevice: string,
    session: Entity | undefined,
    always: boolean,
  ): Promise<void> {
    const device = encodeURIComponent(gatewayDevice)
    if (!always) {
      const answer = await this.gateway.request('GET', `/v1/devices/${device}`)
      if (answer.status !== 200 || !isRecord(answer.body)) return
      const day = isRecord(answer.body.day_state) ? answer.body.day_state : {}
      if (day.state === 'open') return
    }
    // The day opens on what the till holds now: the counted float at the session's start,
    // the float and the day's cash so far when the register lost its day mid-session. Cash
    // whose document is still to be printed is left out: the day's documents will add it.
    const studio = String(session?.studioId ?? '')
    const register = registerFor(this.store, studio, undefined)
    const float =
      session && register !== ''
        ? registerHolds(this.store, studio, register) - this.unprinted(gatewayDevice)
        : 0
    const sessionId = session ? String(session.id) : ''
    for (let tried = 0; tried < DAY_OPEN_REFS_TRIED; tried += 1) {
      const done = this.opened.get(sessionId) ?? 0
      const ref =
        sessionId === ''
          ? `day-open-${randomUUID()}`
          : done === 0
            ? `day-open-${sessionId}`
            : `day-open-${sessionId}-${done + 1}`
      const opened = await this.gateway.request('POST', `/v1/devices/${device}/day/open`, {
        ref,
        float_amount: Math.max(0, Math.round(float)),
      })
      if (opened.status !== 202 || !isRecord(opened.body)) return
      if (opened.body.duplicate === true && opened.body.state === 'DONE') {
        // That ref opened an earlier day of the session: this opening needs the next one.
        this.opened.set(sessionId, done + 1)
        continue
      }
      const job = await this.stable(String(opened.body.job_id ?? ''))
      if (job?.state === 'DONE') this.opened.set(sessionId, done + 1)
      return
    }
  }

  /** The cash of the register's documents that wait to be sent: what they will add to its day. */
  private unprinted(gatewayDevice: string): number {
    let cash = 0
    for (const doc of this.store.all(DOCUMENTS)) {
      if (doc.state !== 'pending' || doc.gatewayDeviceId !== gatewayDevice) continue
      const body = (doc.body ?? {}) as Json
      if (doc.kind === 'cash_movement')
        cash += (body.direction === 'in' ? 1 : -1) * amountOf(body.amount)
      else if (doc.kind === 'receipt' || doc.kind === 'refund')
        for (const pay of this.store.all(PAYMENTS))
          if (String(pay.checkoutId) === String(doc.checkoutId)) cash += cashOf(pay)
    }
    return cash
  }

  /** The job once it is stable, or as it stands when the day's opening took too long. */
  private async stable(jobId: string): Promise<Json | null> {
    let job = await this.job(jobId)
    for (let round = 0; job && !STABLE.has(String(job.state)); round += 1) {
      if (round >= DAY_OPEN_WAIT_S * 10) break
      await new Promise((resolve) => setTimeout(resolve, 100))
      job = await this.job(jobId)
    }
    return job
  }
}
