// What the pass-type list shows of a pass type beyond its plain fields.
export interface PassType {
  id?: string | number
  name?: string
  category?: string | null
  type?: string | null
  order?: number | null
  price?: number | null
  discountPrice?: number | null
  validFor?: number | null
  allowFromTime?: string | number | null
  allowToTime?: string | number | null
  allowFromTimeWeekend?: string | number | null
  allowToTimeWeekend?: string | number | null
  weekendOnly?: boolean | null
  oncePerDayOnly?: boolean | null
}

const TIMES = [
  'allowFromTime',
  'allowToTime',
  'allowFromTimeWeekend',
  'allowToTimeWeekend',
] as const

/** Whether any usage constraint is set: a clock time, the weekend rule or once a day. */
export function hasTimeRestriction(type: PassType): boolean {
  const timeSet = TIMES.some((key) => {
    const value = type[key]
    return value !== undefined && value !== null && String(value).trim() !== ''
  })
  return timeSet || type.weekendOnly === true || type.oncePerDayOnly === true
}
