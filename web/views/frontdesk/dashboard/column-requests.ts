// The back-end calls of the dashboard's catalogue grids and of its customer
// and checkout column. Lists that come in an unexpected shape read as empty.
import { rowsOf } from '@/core/components/service-call'
import { apiServiceFactory } from '@/services/api-service-factory'
import { getBody, seg } from '@/services/api-service'
import type { Checkout, Id, User } from '@/services/models'
import type {
  CatalogueCategory,
  CatalogueProduct,
  CataloguePassType,
  ProductStock,
} from './catalogue'

const services = () => apiServiceFactory.getServices()

export async function loadProductCatalogue(): Promise<{
  categories: CatalogueCategory[]
  products: CatalogueProduct[]
}> {
  const [categories, products] = await Promise.all([
    services().productCategoryApiService.getAll({ page: 1, limit: 1000 }),
    services().productApiService.getAll({ page: 1, limit: 5000 }),
  ])
  return {
    categories: rowsOf(categories) as CatalogueCategory[],
    products: rowsOf(products) as unknown as CatalogueProduct[],
  }
}

export async function loadPassTypes(): Promise<CataloguePassType[]> {
  const answer = await services().passTypeApiService.getAll({ page: 1, limit: 1000 })
  return rowsOf(answer) as unknown as CataloguePassType[]
}

/** The product's stock in the studio; none when the answer holds no record. */
export async function loadProductStock(
  productId: Id,
  studioId: Id | null | undefined,
): Promise<ProductStock | undefined> {
  const query: Record<string, unknown> = { productIds: [productId] }
  if (studioId !== undefined && studioId !== null) query.studioId = studioId
  const answer = await services().stockChangeApiService.getAll(query)
  const first = rowsOf(answer)[0]
  return first ? (first as ProductStock) : undefined
}

/** The customer as the back end has it now; an empty answer is none. */
export async function loadFreshUser(id: Id): Promise<User | null> {
  const answer = await services().userApiService.getOne(id)
  return answer && typeof answer === 'object' && Object.keys(answer).length > 0
    ? (answer as User)
    : null
}

export async function searchUsers(query: string): Promise<User[]> {
  return rowsOf(await services().userApiService.getAll({ query })) as User[]
}

export async function loadUserPasses(id: Id): Promise<Array<Record<string, unknown>>> {
  return rowsOf(await services().passApiService.getUserPasses(undefined, { id }))
}

/** The customer's purchases not finished yet, at most 20. */
export async function loadCreatedCheckouts(id: Id): Promise<Checkout[]> {
  const answer = await getBody(`/users/${seg(id)}/checkouts/created`, {
    query: { page: 1, limit: 20 },
  })
  return rowsOf(answer).slice(0, 20) as Checkout[]
}

export async function loadCheckout(id: Id): Promise<Checkout> {
  return (await services().checkoutApiService.getOne(id)) as Checkout
}
