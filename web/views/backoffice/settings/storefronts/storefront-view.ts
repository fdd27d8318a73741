// What the storefront screens show of a storefront, and its form.
import { h } from 'vue'
import * as z from 'zod'
import RichTextView from '@/core/components/RichTextView.vue'
import type { ContentRow } from '@/core/components/content-rows'
import type { TableColumn } from '@/core/components/table-types'
import { optionalText, requiredName } from '@/core/forms/field-schemas'
import { t } from '@/core/i18n'
import { DataTableUtils } from '@/lib/data-table-utils'

interface PlanRef {
  id?: string
  name?: string | null
  currencyCode?: string | null
}

export interface Storefront {
  id: string
  name?: string | null
  description?: string | null
  pricingPlan?: PlanRef | null
  resellerPricingPlan?: PlanRef | null
  [field: string]: unknown
}

const planBadge = (plan: PlanRef | null | undefined) =>
  plan?.name ? DataTableUtils.statusBadge(plan.name) : '-'

export const STOREFRONT_COLUMNS: TableColumn<Storefront>[] = [
  { accessorKey: 'name' },
  {
    accessorKey: 'description',
    cell: ({ row }) =>
      row.original.description ? h(RichTextView, { html: row.original.description }) : '-',
  },
  // Headed by the form's field names, which the back end's plan records answer.
  {
    accessorKey: 'pricingPlan.name',
    header: () => t('storefronts.pricingPlanId.title'),
    cell: ({ row }) => planBadge(row.original.pricingPlan),
  },
  {
    accessorKey: 'resellerPricingPlan.name',
    header: () => t('storefronts.resellerPricingPlanId.title'),
    cell: ({ row }) => planBadge(row.original.resellerPricingPlan),
  },
]

export const STOREFRONT_ROWS: ContentRow[] = [
  { property: 'name', title: 'storefronts.name.title' },
  { property: 'description', title: 'storefronts.description.title', richText: true },
  { property: 'pricingPlan.name', title: 'storefronts.pricingPlanId.title' },
  { property: 'resellerPricingPlan.name', title: 'storefronts.resellerPricingPlanId.title' },
]

export const storefrontSchema = z.object({
  name: requiredName(),
  description: optionalText(),
  pricingPlanId: optionalText(),
  resellerPricingPlanId: optionalText(),
})
