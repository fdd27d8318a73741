// The dashboard's product and pass-type catalogue for one visit of the screen:
// each list is read once (a load already running is shared), stock is looked up
// per product on first need and kept, and the add rules put products and new
// passes into the cart.
import { computed, ref, shallowRef, triggerRef } from 'vue'
import { useI18n } from 'vue-i18n'
import { useToast } from '@/core/components/use-toast'
import { useAppState } from '@/core/stores/app-state'
import { useCheckoutState } from '@/core/stores/checkout-state'
import {
  addProductToCart,
  newCartPass,
  notifyCartAdded,
  type CartPassType,
} from '@/core/stores/cart-entries'
import type { Id, Product } from '@/services/models'
import {
  filterProducts,
  passTypeSellable,
  productAddition,
  type CatalogueCategory,
  type CatalogueProduct,
  type CataloguePassType,
  type ProductStock,
} from './catalogue'
import { loadPassTypes, loadProductCatalogue, loadProductStock } from './column-requests'

const idText = (value: unknown) => (value === null || value === undefined ? '' : String(value))

export function useCatalogue(options: { findCustomer: () => void }) {
  const { t } = useI18n()
  const { toast } = useToast()
  const app = useAppState()
  const cart = useCheckoutState()

  const categories = shallowRef<CatalogueCategory[]>([])
  const products = shallowRef<CatalogueProduct[]>([])
  const productsLoaded = ref(false)
  let productLoad: Promise<void> | null = null
  const passTypes = shallowRef<CataloguePassType[]>([])
  const passTypesLoaded = ref(false)
  let passTypeLoad: Promise<void> | null = null
  const stocks = shallowRef(new Map<string, ProductStock>())

  const search = ref('')
  const top = ref<Id | null>(null)
  const sub = ref<Id | null>(null)
  const filtered = computed(() =>
    filterProducts(products.value, search.value, top.value, sub.value),
  )

  function ensureProducts(): Promise<void> {
    if (productsLoaded.value) return Promise.resolve()
    productLoad ??= loadProductCatalogue()
      .then((answer) => {
        categories.value = answer.categories
        products.value = answer.products
        productsLoaded.value = true
      })
      .catch(() => {
        categories.value = []
        products.value = []
      })
      .finally(() => (productLoad = null))
    return productLoad ?? Promise.resolve()
  }

  function ensurePassTypes(): Promise<void> {
    if (passTypesLoaded.value) return Promise.resolve()
    passTypeLoad ??= loadPassTypes()
      .then((list) => {
        passTypes.value = list
        passTypesLoaded.value = true
      })
      .catch(() => {
        passTypes.value = []
      })
      .finally(() => (passTypeLoad = null))
    return passTypeLoad ?? Promise.resolve()
  }

  const stockOf = (product: CatalogueProduct) => stocks.value.get(idText(product.id))

  // One lookup per product at a time: a tap while the pointer's lookup runs waits for it.
  // A lookup that went through gives {stock}, with none for an empty answer; a failed one nothing.
  const stockLoads = new Map<string, Promise<{ stock?: ProductStock } | undefined>>()

  function fetchStock(product: CatalogueProduct): Promise<{ stock?: ProductStock } | undefined> {
    const id = idText(product.id)
    let load = stockLoads.get(id)
    if (!load) {
      load = loadProductStock(product.id, app.studio?.id)
        .then((stock) => {
          if (stock) {
            stocks.value.set(id, stock)
            triggerRef(stocks)
          }
          return { stock }
        })
        .catch(() => {
          toast({
            title: t('auto.views.backoffice.machines.machinesdashboard.893'),
            description: t('auto.views.backoffice.machines.machinesdashboard.894'),
            variant: 'destructive',
          })
          return undefined
        })
        .finally(() => stockLoads.delete(id))
      stockLoads.set(id, load)
    }
    return load
  }

  /**
   * The stored stock, else one lookup. `then` runs once the stock is known,
   * also when the back end has no record of it (none in stock), never after a
   * failed lookup.
   */
  async function lookupStock(
    product: CatalogueProduct,
    then?: (stock: ProductStock | undefined) => void,
  ): Promise<void> {
    const known = stockOf(product)
    if (known) return then?.(known)
    const looked = await fetchStock(product)
    if (looked) then?.(looked.stock)
  }

  /**
   * Adds the product as its stock allows. A touch screen has no pointer that
   * looks the stock up ahead, so a tap on a card whose stock is not known yet
   * looks it up and then adds.
   */
  function addProduct(product: CatalogueProduct) {
    if (app.cashierReadOnly) return
    if (cart.user === null && stockOf(product) === undefined) {
      void lookupStock(product, () => addKnown(product))
      return
    }
    addKnown(product)
  }

  /** Adds the product by the stock already looked up (none stored counts as none in stock). */
  function addKnown(product: CatalogueProduct) {
    if (app.cashierReadOnly) return
    const action = productAddition(product, stockOf(product), cart.user !== null)
    if (action === 'findCustomer') options.findCustomer()
    // A sold-out product refused without a word reads as a tap that did not register.
    if (action === 'none')
      toast({
        title: t('checkout.product.soldOut.title'),
        description: t('checkout.product.soldOut.description', {
          name: String(product.name ?? ''),
        }),
        variant: 'destructive',
      })
    if (action !== 'add') return
    addProductToCart(cart, product as unknown as Product)
  }

  function addPassType(passType: CataloguePassType) {
    if (app.cashierReadOnly || !passTypeSellable(passType)) return
    cart.addPass(newCartPass(passType as unknown as CartPassType, cart.user?.id))
    notifyCartAdded('pass')
  }

  const inCart = (product: CatalogueProduct) =>
    cart.cart.some(
      (line) => idText(line.product?.id) === idText(product.id) && Number(line.quantity) !== 0,
    )

  return {
    categories,
    products,
    productsLoaded,
    passTypes,
    passTypesLoaded,
    search,
    top,
    sub,
    filtered,
    ensureProducts,
    ensurePassTypes,
    stockOf,
    lookupStock,
    addProduct,
    addKnown,
    addPassType,
    inCart,
  }
}

export type Catalogue = ReturnType<typeof useCatalogue>
