// The choices of a campaign's condition and reward rows, in the order offered.
export const FILTER_TYPES = ['user_property', 'checkout_property'] as const

export const FILTER_PATHS: Record<string, readonly string[]> = {
  user_property: ['email', 'age'],
  checkout_property: ['subtotal'],
}

export const FILTER_OPERATORS = ['gte', 'gt', 'lte', 'lt', 'eq', 'neq'] as const

export const BENEFIT_TYPES = [
  'subtotal_percentage_discount',
  'category_subtotal_percentage_discount',
  'subtotal_amount_discount',
  'minute_discount',
  'coupon',
] as const

/** The choices of one select: each value with its text under `keyPrefix`. */
export function labelledChoices(
  values: readonly string[],
  keyPrefix: string,
  t: (key: string) => string,
): Array<{ value: string; label: string }> {
  return values.map((value) => ({ value, label: t(`${keyPrefix}.${value}`) }))
}
