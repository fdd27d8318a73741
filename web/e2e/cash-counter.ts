// Filling the cash-register counters of the opening and closing screens.
import type { Page } from '@playwright/test'

/** Counts one register piece by piece; denominations not given are counted as 0. */
export async function countByDenomination(
  page: Page,
  counter: string,
  pieces: Record<number, number>,
) {
  const box = page.getByTestId(counter)
  for (const value of [20000, 10000, 5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5]) {
    await box.getByTestId(`count-pieces-${value}`).fill(String(pieces[value] ?? 0))
  }
}
