// Campaign conditions and rewards come from the back end as JSON text inside
// the record; the single-record read parses them but hands back the raw text
// when it does not parse, and the active list is not parsed at all. Every
// reader goes through here, so a broken text is an empty list and never
// breaks a screen.
import { listOrJsonList } from '@/core/stores/checkout-request'

export interface CampaignFilter {
  type?: string
  path?: string
  operator?: string
  value?: string
}

export interface CampaignOrGroup {
  andFilters: CampaignFilter[]
}

export interface CampaignBenefit {
  type?: string
  discount?: string
  filter?: string
}

export interface Campaign {
  id?: string | number
  name?: string
  description?: string
  media?: { id?: string | number } | null
  orFilters?: CampaignOrGroup[]
  benefits?: CampaignBenefit[]
  [field: string]: unknown
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function groupsOf(value: unknown): CampaignOrGroup[] {
  return listOrJsonList(value)
    .filter(isRecord)
    .map((group) => ({
      ...group,
      andFilters: (Array.isArray(group.andFilters) ? group.andFilters : []).filter(isRecord),
    }))
}

/** The campaign with `orFilters` and `benefits` as lists (empty when they do not parse). */
export function withCampaignLists(campaign: Record<string, unknown>): Campaign {
  return {
    ...campaign,
    orFilters: groupsOf(campaign.orFilters),
    benefits: listOrJsonList(campaign.benefits).filter(isRecord) as CampaignBenefit[],
  } as Campaign
}

/** A list answer of campaigns, each with its lists read; anything but a list is none. */
export function readCampaigns(answer: unknown): Campaign[] {
  return (Array.isArray(answer) ? answer : []).filter(isRecord).map(withCampaignLists)
}
