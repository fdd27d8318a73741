// The developer-mode handbook's fixed content: five cards of the terminal app's
// developer menu. Texts are message keys numbered in reading order; the items
// whose titles are the app's own English labels keep them as they are.
const PREFIX = 'auto.views.backoffice.machines.posterminaldevelopermodemodal'

export interface HandbookItem {
  /** A message key, or the app's own label shown as it is. */
  title: { key: string } | { text: string }
  descriptionKey: string
}

export interface HandbookCard {
  headingKey: string
  items: HandbookItem[]
}

// A keyed item takes two numbers (title, description); a title that is the app's
// own label takes only its description's.
const KEYED = null
type Row = typeof KEYED | string

const CARDS: Row[][] = [
  // Alap működés: Kiosk mód, Automatikus frissítések, Fejlesztői gombok, theme, POS aktiválva
  [KEYED, KEYED, KEYED, 'App Theme (Classic / Luxury)', KEYED],
  // Viva hitelesítés és callback: API Key, API Secret, kulcsok mentése, callback, Callback IP
  [KEYED, KEYED, KEYED, 'Payment Callback (HTTP) blokk', KEYED],
  // ISV beállítások
  ['Merchant ID', 'ISV Client ID', 'ISV Client Secret', KEYED],
  // Aktiválás és frissítések: aktiválás, keresés, immediate, flexibilis indítás és befejezés
  [KEYED, KEYED, KEYED, KEYED, KEYED],
  // Karbantartás és diagnosztika: újraindítás, bezárás, két visszaállítás, API info
  [KEYED, KEYED, KEYED, KEYED, 'API Info blokk (read-only)'],
]

export const HANDBOOK_FIRST_NUMBER = 923

function build(): HandbookCard[] {
  let n = HANDBOOK_FIRST_NUMBER
  const key = () => `${PREFIX}.${n++}`
  return CARDS.map((rows) => {
    const headingKey = key()
    const items = rows.map((row): HandbookItem => {
      const title = row === KEYED ? { key: key() } : { text: row }
      return { title, descriptionKey: key() }
    })
    return { headingKey, items }
  })
}

/** The five cards in reading order. */
export const HANDBOOK_CARDS: readonly HandbookCard[] = build()
