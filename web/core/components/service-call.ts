// How the screen kit reaches a back-end service: by key through the page's
// registry, calling an operation by name.
import type { ApiService } from '@/services/api-service'
import { useApiServiceFactory } from '@/services/api-service-factory'
import type { PagedList } from '@/services/models'

export type KitService = ApiService

/** The service under a key; a wrong key is a programming error, so it says which. */
export function useKitService(key: () => string) {
  const factory = useApiServiceFactory()
  return (): KitService => {
    const service = factory.getService(key())
    if (!service) throw new Error(`No back-end service is registered as "${key()}".`)
    return service
  }
}

export async function callOperation(
  service: KitService,
  method: string,
  ...args: unknown[]
): Promise<unknown> {
  const operation = (service as unknown as Record<string, unknown>)[method]
  if (typeof operation !== 'function')
    throw new Error(`Service "${service.getName()}" has no operation "${method}".`)
  return (operation as (...a: unknown[]) => Promise<unknown>).apply(service, args)
}

/** A list answer as rows: `items` of a paged answer, or the plain list itself. */
export function rowsOf(answer: unknown): Array<Record<string, unknown>> {
  if (Array.isArray(answer)) return answer as Array<Record<string, unknown>>
  const items = (answer as PagedList<Record<string, unknown>> | null)?.items
  return Array.isArray(items) ? items : []
}

/** Runs `run` once a burst of changes has been still for `wait` ms, at most `maxWait` ms after it began. */
export function debounceWithMax(run: () => void, wait = 250, maxWait = 500) {
  let timer: ReturnType<typeof setTimeout> | undefined
  let first: number | undefined
  const fire = () => {
    if (timer) clearTimeout(timer)
    timer = undefined
    first = undefined
    run()
  }
  const call = () => {
    const now = Date.now()
    if (first === undefined) first = now
    if (timer) clearTimeout(timer)
    timer = setTimeout(fire, Math.max(0, Math.min(wait, first + maxWait - now)))
  }
  call.cancel = () => {
    if (timer) clearTimeout(timer)
    timer = undefined
    first = undefined
  }
  return call
}
