// What the form builder reads from a zod schema: each field's base type behind
// its optional, nullable, default and transformation layers, its default,
// options and whether it is required.
import type { Component } from 'vue'
import type * as z from 'zod'

export type FieldType =
  'string' | 'number' | 'boolean' | 'date' | 'enum' | 'array' | 'object' | 'other'

export interface FieldShape {
  type: FieldType
  default?: unknown
  options?: Array<string | number>
  required: boolean
  description?: string
  schema: z.ZodType
}

export const FIELD_KINDS = [
  'string',
  'textarea',
  'number',
  'checkbox',
  'switch',
  'date',
  'select',
  'radio',
  'file',
  'array',
  'object',
] as const
export type FieldKind = (typeof FIELD_KINDS)[number]

export interface FieldConfig {
  label?: string
  description?: string
  component?: FieldKind | Component
  inputProps?: Record<string, unknown>
  hideLabel?: boolean
  disableLabelFormatter?: boolean
  /** Settings of an object field's members. */
  [member: string]: unknown
}

export type FieldConfigs = Record<string, FieldConfig | undefined>

export const DEFAULT_KIND: Partial<Record<FieldType, FieldKind>> = {
  string: 'string',
  number: 'number',
  boolean: 'checkbox',
  date: 'date',
  enum: 'select',
  array: 'array',
  object: 'object',
}

interface Def {
  type: string
  innerType?: z.ZodType
  in?: z.ZodType
  out?: z.ZodType
  defaultValue?: unknown
  entries?: Record<string, string | number>
  element?: z.ZodType
  shape?: Record<string, z.ZodType>
}

function def(schema: z.ZodType): Def {
  return (schema as unknown as { _zod: { def: Def } })._zod.def
}

const WRAPPERS = new Set([
  'optional',
  'nullable',
  'default',
  'prefault',
  'catch',
  'readonly',
  'nonoptional',
])

/** The base type behind every wrapping layer, with the first default met on the way. */
export function unwrap(schema: z.ZodType): {
  base: z.ZodType
  default?: unknown
  hasDefault: boolean
} {
  let current = schema
  let found: { value?: unknown } | undefined
  for (let guard = 0; guard < 64; guard += 1) {
    const d = def(current)
    if (WRAPPERS.has(d.type) && d.innerType) {
      if ((d.type === 'default' || d.type === 'prefault') && !found) {
        const v = d.defaultValue
        found = { value: typeof v === 'function' ? (v as () => unknown)() : v }
      }
      current = d.innerType
      continue
    }
    if (d.type === 'pipe' && d.in && d.out) {
      // A transformation reads its input; a preprocessing step feeds the real type.
      current = def(d.in).type === 'transform' ? d.out : d.in
      continue
    }
    if (d.type === 'lazy') {
      const getter = (current as unknown as { _zod: { def: { getter: () => z.ZodType } } })._zod.def
        .getter
      current = getter()
      continue
    }
    break
  }
  return { base: current, default: found?.value, hasDefault: found !== undefined }
}

function baseType(schema: z.ZodType): FieldType {
  switch (def(schema).type) {
    case 'string':
      return 'string'
    case 'number':
    case 'int':
    case 'bigint':
      return 'number'
    case 'boolean':
      return 'boolean'
    case 'date':
      return 'date'
    case 'enum':
      return 'enum'
    case 'array':
      return 'array'
    case 'object':
      return 'object'
    default:
      return 'other'
  }
}

export function isRequired(schema: z.ZodType): boolean {
  const outer = def(schema).type
  return outer !== 'optional' && outer !== 'nullable'
}

export function shapeOf(schema: z.ZodType): FieldShape {
  const { base, default: dflt, hasDefault } = unwrap(schema)
  const type = baseType(base)
  const shape: FieldShape = { type, required: isRequired(schema), schema: base }
  if (hasDefault) shape.default = dflt
  if (type === 'enum') shape.options = Object.values(def(base).entries ?? {})
  const description = schema.description ?? base.description
  if (description) shape.description = description
  return shape
}

/** The members of an object schema (looking through refinements around it). */
export function objectShape(schema: z.ZodType): Record<string, z.ZodType> {
  const { base } = unwrap(schema)
  return def(base).type === 'object' ? (def(base).shape ?? {}) : {}
}

export function listElement(schema: z.ZodType): z.ZodType | undefined {
  const { base } = unwrap(schema)
  return def(base).type === 'array' ? def(base).element : undefined
}

/** One shape per field, in the schema's order. */
export function fieldShapes(schema: z.ZodType): Array<{ fieldName: string; shape: FieldShape }> {
  return Object.entries(objectShape(schema)).map(([fieldName, member]) => ({
    fieldName,
    shape: shapeOf(member),
  }))
}

/** Whether the field at a value path exists and must be filled. */
export function describeField(
  schema: z.ZodType,
  path: string,
): { required: boolean; exists: boolean } {
  const segments = path.split(/\.|\[(\d+)\]/).filter((s) => s !== undefined && s !== '')
  let current: z.ZodType | undefined = schema
  let member: z.ZodType | undefined
  for (const segment of segments) {
    if (!current) break
    member = /^\d+$/.test(segment) ? listElement(current) : objectShape(current)[segment]
    current = member
  }
  if (!member || segments.length === 0) return { required: false, exists: segments.length === 0 }
  return { required: isRequired(member), exists: true }
}

/** `firstName` reads First Name; list indices such as "[3]" are left out. */
export function beautify(name: string): string {
  const text = name
    .replace(/\[\d+\]/g, '')
    .replace(/([A-Z])/g, ' $1')
    .trim()
  return text.charAt(0).toUpperCase() + text.slice(1)
}

/** The key of an enumeration value's label in the `option` namespace. */
export function optionKey(value: string | number): string {
  return `option.${beautify(String(value)).toLowerCase()}`
}

/** The kind that draws a field: its settings' choice, else its type's default. */
export function kindOf(
  shape: FieldShape,
  config: FieldConfig | undefined,
): FieldKind | Component | undefined {
  return config?.component ?? DEFAULT_KIND[shape.type]
}

/** The empty value of a new list element of the given type. */
export function emptyValue(schema: z.ZodType | undefined): unknown {
  if (!schema) return undefined
  const shape = shapeOf(schema)
  if (shape.default !== undefined) return shape.default
  if (shape.type === 'object') {
    const out: Record<string, unknown> = {}
    for (const { fieldName, shape: member } of fieldShapes(shape.schema))
      if (member.default !== undefined) out[fieldName] = member.default
    return out
  }
  if (shape.type === 'array') return []
  return undefined
}
