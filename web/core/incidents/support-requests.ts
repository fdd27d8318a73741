// The help-request conversations as the panel reads and writes them. Staff reach
// their own threads under /my/; the back office all that are theirs or free.
import { apiClient } from '@/services/api-client'
import { seg } from '@/services/api-service'
import type { Id, PageMeta, PagedList } from '@/services/models'

export const SUPPORT_PROBLEM_TYPES = [
  'cashier_problem',
  'pass_problem',
  'inventory_problem',
  'other_problem',
] as const
export type SupportProblemType = (typeof SUPPORT_PROBLEM_TYPES)[number]

export interface SupportPerson {
  id?: Id | null
  fullName?: string | null
  email?: string | null
}

export interface SupportMessage {
  id?: Id | null
  text?: string | null
  createdAt?: string | null
  fromAdmin?: boolean | null
  user?: SupportPerson | null
}

export interface SupportThread {
  id: Id
  type?: SupportProblemType | string | null
  status?: string | null
  createdAt?: string | null
  lastMessageAt?: string | null
  studio?: { id?: Id | null; name?: string | null } | null
  user?: SupportPerson | null
  admin?: SupportPerson | null
  messages?: SupportMessage[] | null
}

export const THREADS_PER_PAGE = 10

export interface ThreadPage {
  threads: SupportThread[]
  meta: PageMeta
}

export function supportRequests(adminMode: boolean) {
  const base = adminMode ? '/support/threads' : '/my/support/threads'
  const one = (id: Id) => `${base}/${seg(id)}`
  return {
    async list(page: number): Promise<ThreadPage> {
      const answer = await apiClient.get<PagedList<SupportThread> | null>(base, {
        query: { page, limit: THREADS_PER_PAGE },
      })
      const threads = Array.isArray(answer.body?.items) ? answer.body.items : []
      const meta = answer.body?.meta ?? {
        itemCount: threads.length,
        totalItems: threads.length,
        itemsPerPage: THREADS_PER_PAGE,
        totalPages: 1,
        currentPage: page,
      }
      return { threads, meta }
    },
    async open(id: Id): Promise<SupportThread> {
      return (await apiClient.get<SupportThread>(one(id))).body
    },
    async create(type: string, text: string): Promise<SupportThread> {
      // The back office answers threads; it never starts one.
      if (adminMode) throw new Error('help requests are started by staff only')
      return (await apiClient.post<SupportThread>(base, { type, text })).body
    },
    async reply(id: Id, text: string): Promise<SupportThread> {
      return (await apiClient.post<SupportThread>(`${one(id)}/messages`, { text })).body
    },
    async resolve(id: Id): Promise<SupportThread> {
      return (await apiClient.post<SupportThread>(`${one(id)}/resolve`)).body
    },
  }
}

/** What the panel sends of a typed text: trimmed, and only when at least 2 characters remain. */
export function sendableText(text: string): string | undefined {
  const trimmed = text.trim()
  return trimmed.length >= 2 ? trimmed : undefined
}

const TIME = new Intl.DateTimeFormat('hu-HU', {
  month: '2-digit',
  day: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
})

export function threadTime(value: string | null | undefined): string {
  if (!value) return '-'
  const moment = new Date(value)
  return Number.isNaN(moment.getTime()) ? '-' : TIME.format(moment)
}

/** Who holds a thread, as the signed-in administrator sees it. */
export function assignment(
  thread: SupportThread,
  myId: Id | null | undefined,
): 'free' | 'mine' | 'other' {
  const admin = thread.admin?.id
  if (admin === undefined || admin === null || admin === '') return 'free'
  return myId !== undefined && myId !== null && String(admin) === String(myId) ? 'mine' : 'other'
}

/** Whether a message stands on the writer's own side. */
export function isOwnMessage(message: SupportMessage, adminMode: boolean): boolean {
  return adminMode ? message.fromAdmin === true : message.fromAdmin !== true
}
