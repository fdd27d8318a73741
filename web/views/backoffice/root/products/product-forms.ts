// The form schemas of the product catalogue's dialogs, fields in the order shown.
import * as z from 'zod'
import {
  blankAsNone,
  defaultedNumber,
  optionalChoice,
  optionalNumber,
  optionalText,
  requiredChoice,
  requiredName,
  requiredNumber,
} from '@/core/forms/field-schemas'

/**
 * The purchase price goes as it was typed; the product service reads a decimal comma
 * (1234,56) before it is sent, so the form must not refuse or round it here.
 */
const typedAmount = () =>
  z.preprocess(blankAsNone, z.union([z.number(), z.string()]).optional()).optional()

const optionalSwitch = () => z.preprocess(blankAsNone, z.boolean().optional()).optional()

export const productSchema = z.object({
  partNumber: optionalText(),
  name: requiredName(),
  description: optionalText(),
  weight: optionalNumber(z.number().min(0)),
  productPackagingId: optionalText(),
  purchasePrice: typedAmount(),
  purchaseCurrencyCode: optionalText(),
  tax: defaultedNumber(27),
  commissionPercentage: defaultedNumber(0, z.number().min(0).max(100)),
  minimumStock: defaultedNumber(0, z.number().min(0)),
  permanentStock: defaultedNumber(0, z.number().min(0)),
  oversellable: optionalSwitch(),
})

export const productCategorySchema = z.object({
  categoryId: optionalText(),
  stockTakingCategoryId: optionalText(),
})

export const PRICING_MODES = ['gross', 'net'] as const

export const pricingPlanSchema = z.object({
  name: requiredName(),
  description: optionalText(),
  currencyCode: optionalText(),
  mode: optionalChoice(PRICING_MODES),
})

export const packagingSchema = z.object({
  size: requiredNumber(z.number().min(0)),
  type: requiredName(),
})

export const categorySchema = z.object({
  name: requiredName(),
  description: optionalText(),
  parentId: optionalText(),
  commissionPercentage: optionalNumber(z.number().min(0).max(100)),
  excludePackagingFilter: optionalSwitch(),
  stockTakingOnly: optionalSwitch(),
  showInRecommendations: optionalSwitch(),
})

/** The category's three settings are switches. */
export const CATEGORY_FIELDS = {
  excludePackagingFilter: { component: 'switch' },
  stockTakingOnly: { component: 'switch' },
  showInRecommendations: { component: 'switch' },
} as const

export const variantSchema = z.object({
  name: requiredName(),
  description: optionalText(),
})

export const connectionSchema = z.object({
  productId: optionalText(),
})

export const categoryAttributeSchema = z.object({
  name: requiredName(),
  description: optionalText(),
  values: optionalText(),
})

export const REVIEW_FACTOR_LANGUAGES = ['en', 'hu'] as const

export const reviewFactorSchema = z.object({
  language: requiredChoice(REVIEW_FACTOR_LANGUAGES),
  name: requiredName(),
  description: optionalText(),
})
