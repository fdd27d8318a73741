// The front desk's catalogue and checkout column: a product's stock in a
// studio (asked one product at a time) and a customer's purchases that are
// created but not finished yet.
import type { Platform } from './platform-types.ts'
import { pageOf, type Entity, type ListParams } from './store.ts'
import { idOf } from './record-values.ts'

const STOCKS = 'product-stocks'
const CHECKOUTS = 'checkouts'

const values = (wanted: string | string[]) => (Array.isArray(wanted) ? wanted : [wanted])

const STOCK_PARAMS: ListParams = {
  productIds: (rows, wanted) => {
    const ids = values(wanted)
    return rows.filter((s) => ids.includes(String(s.productId ?? idOf(s.product))))
  },
  studioId: (rows, wanted) => {
    const ids = values(wanted)
    return rows.filter((s) => ids.includes(String(s.studioId ?? idOf(s.studio))))
  },
}

export function registerFrontdeskColumnRoutes(p: Platform): void {
  p.route('GET', `/${STOCKS}`, ({ store, query }) => ({
    body: pageOf(store.all(STOCKS), query, STOCK_PARAMS),
  }))
  p.route('GET', '/users/:id/checkouts/created', ({ store, params, query }) => {
    const rows = store
      .all(CHECKOUTS)
      .filter(
        (c) => c.status === 'created' && String(c.userId ?? idOf(c.user)) === String(params.id),
      )
    return { body: pageOf(rows, query) }
  })
}
