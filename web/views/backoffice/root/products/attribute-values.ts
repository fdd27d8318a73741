// A product's values of its category's attributes, as the attribute dialog edits
// them: one value per attribute id, a choice where the attribute lists its values.
import type { Id } from '@/services/models'

export interface AttributeDefinition {
  id: Id
  name?: string | null
  description?: string | null
  /** The allowed values as one text separated by commas; empty for free text. */
  values?: string | null
}

export interface StoredAttributeValue {
  attribute?: { id?: Id | null } | null
  value?: string | null
}

export interface AttributePair {
  attributeId: string
  value: string
}

/**
 * The choices an attribute offers: the parts of its values between commas, as they
 * stand. An empty part can be no choice, so it is left out; none at all means free text.
 */
export function attributeOptions(values: unknown): string[] {
  if (typeof values !== 'string' || values === '') return []
  return values.split(',').filter((part) => part !== '')
}

/** The stored values by attribute id; a value without its attribute is skipped. */
export function valueMap(stored: StoredAttributeValue[]): Record<string, string> {
  const map: Record<string, string> = {}
  for (const entry of stored) {
    const id = entry.attribute?.id
    if (id === undefined || id === null || id === '') continue
    map[String(id)] = entry.value ?? ''
  }
  return map
}

/** Every entry of the map, also of attributes the category no longer defines. */
export function attributePairs(map: Record<string, string>): AttributePair[] {
  return Object.entries(map).map(([attributeId, value]) => ({ attributeId, value }))
}
