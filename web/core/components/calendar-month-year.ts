export const MONTH_NUMBERS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12] as const

/** How far the year choice reaches either side of the shown year. */
export const YEAR_REACH = 10

/**
 * The years offered around the shown one. The list follows the shown year, so choosing the
 * last year offered reaches further still; years before 1 do not exist in the calendar.
 */
export function yearsAround(shownYear: number, reach = YEAR_REACH): number[] {
  const first = Math.max(1, shownYear - reach)
  return Array.from({ length: shownYear + reach - first + 1 }, (_, i) => first + i)
}
