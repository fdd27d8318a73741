// What the stock-taking screens compute from the back end's lines: the expected
// ranges, which lines show, whether counting is finished, the bodies of a save
// and the sums of a closing simulation.

export type StockTakingStatus = 'open' | 'done'

export interface StockTakingLine {
  id: string | number
  count?: number | null
  checked?: boolean
  lowerBound?: number | null
  upperBound?: number | null
  correction?: number | null
  difference?: number | null
  [field: string]: unknown
}

export interface CategoryLine extends StockTakingLine {
  category?: { name?: string; parent?: { name?: string } | null } | null
}

export interface ProductLine extends StockTakingLine {
  product?: {
    id?: string | number
    name?: string
    media?: { id?: string | number } | null
    barcodes?: string | null
    packaging?: { searchKey?: string | null } | null
    category?: { id?: string | number } | null
  } | null
}

export interface Correction {
  productId?: string | number
  productName?: string
  difference?: number | null
  subtotal?: number | null
}

export interface ClosingSimulation {
  nextStatus?: string
  newProducts?: Array<{
    id?: string | number
    product?: { name?: string } | null
    difference?: number | null
  }>
  corrections?: Correction[]
}

const num = (value: unknown): number => Number(value) || 0

/** "0 db" when nothing is expected, else "lower – upper db" with the lower end never below 0. */
export function rangeText(line: StockTakingLine, separator: string): string {
  const upper = num(line.upperBound)
  if (upper === 0) return '0 db'
  return `${Math.max(0, num(line.lowerBound))}${separator}${upper} db`
}

/** Pieces sold after the line was counted; empty when none. */
export function correctionText(line: StockTakingLine): string {
  const correction = num(line.correction)
  return correction === 0 ? '' : `${Math.abs(correction)} db eladva, miután megszámoltad.`
}

/** A surplus or a deficit in pieces; empty when the count matches. */
export function differenceText(line: StockTakingLine): string {
  const difference = num(line.difference)
  if (difference > 0) return `${difference} db többlet`
  if (difference < 0) return `${Math.abs(difference)} db hiány`
  return ''
}

export function categoryName(line: CategoryLine): string {
  const name = line.category?.name ?? ''
  const parent = line.category?.parent?.name
  return parent ? `${name} (szülő: ${parent})` : name
}

/** The product's barcodes, stored as the JSON text of a list; "-" when there are none. */
export function barcodesText(line: ProductLine | { product?: ProductLine['product'] }): string {
  const text = line.product?.barcodes
  if (typeof text !== 'string' || text === '') return '-'
  try {
    const list: unknown = JSON.parse(text)
    if (!Array.isArray(list) || list.length === 0) return '-'
    return list.map(String).join(', ')
  } catch {
    return '-'
  }
}

/** Category lines count only while the back end has not broken them into product lines. */
export function allTicked(categories: StockTakingLine[], products: StockTakingLine[]): boolean {
  if (products.length === 0 && !categories.every((l) => l.checked === true)) return false
  return products.every((l) => l.checked === true)
}

export function visibleLines<T extends StockTakingLine>(
  lines: T[],
  status: string | undefined,
  keep: (line: T) => boolean = () => true,
): T[] {
  if (status === 'done') return lines.filter((l) => num(l.difference) !== 0)
  return lines.filter(keep)
}

export function visibleProducts(
  lines: ProductLine[],
  status: string | undefined,
  categoryId: string,
): ProductLine[] {
  return visibleLines(
    lines,
    status,
    (l) => categoryId === '' || String(l.product?.category?.id ?? '') === categoryId,
  )
}

/** What a save posts: every line, as the counter left it. */
export function savedLines(lines: StockTakingLine[]) {
  return lines.map((l) => ({ id: l.id, count: num(l.count), checked: l.checked === true }))
}

export function simulationSums(corrections: Correction[] | undefined) {
  let deficit = 0
  let surplus = 0
  for (const c of corrections ?? []) {
    if (num(c.difference) < 0) deficit += num(c.subtotal)
    else if (num(c.difference) > 0) surplus += num(c.subtotal)
  }
  const net = (corrections ?? []).reduce((sum, c) => sum + num(c.subtotal), 0)
  return { deficit, surplus, net }
}

/** Closing now ends the stock taking, with no line left to count again. */
export function closesNow(simulation: ClosingSimulation | null | undefined): boolean {
  return simulation?.nextStatus === 'done' && (simulation.newProducts ?? []).length === 0
}
