// Validation of form values against a zod schema, with the messages staff read:
// one Hungarian table, whatever the page's language.
import type { TypedSchema, TypedSchemaError } from 'vee-validate'
import * as z from 'zod'
import { describeField } from './schema'

type Issue = z.core.$ZodRawIssue

function fill(template: string, values: Record<string, unknown>): string {
  return template.replace(/\{\{-?\s*(\w+)\s*\}\}/g, (_m, key: string) => String(values[key] ?? ''))
}

function quoteList(values: readonly unknown[]): string {
  return values.map((v) => (typeof v === 'string' ? `'${v}'` : String(v))).join(' | ')
}

function dateText(value: unknown): string {
  const date = value instanceof Date ? value : new Date(Number(value))
  return Number.isNaN(date.getTime()) ? String(value) : date.toLocaleString('hu-HU')
}

const FORMAT_NAMES: Record<string, string> = {
  email: 'email',
  url: 'url',
  uuid: 'uuid',
  guid: 'uuid',
  cuid: 'cuid',
  cuid2: 'cuid',
  datetime: 'dátum',
  date: 'dátum',
}

function sizeMessage(issue: Issue & { code: 'too_small' | 'too_big' }): string {
  const small = issue.code === 'too_small'
  const bound = small
    ? (issue as { minimum: number | bigint }).minimum
    : (issue as { maximum: number | bigint }).maximum
  const exact = issue.exact === true
  const inclusive = issue.inclusive !== false
  const vars = { minimum: bound, maximum: bound }
  switch (issue.origin) {
    case 'number':
    case 'bigint':
      if (exact)
        return fill(
          small ? 'Pontosan {{minimum}} kell lennie' : 'Pontosan {{maximum}} kell lennie',
          vars,
        )
      if (small)
        return fill(
          inclusive
            ? 'Többnek kell lennie, mint {{minimum}} (vagy egyenlőnek kell lennie)'
            : 'Többnek kell lennie, mint {{minimum}}',
          vars,
        )
      return fill(
        inclusive
          ? 'Kevesebbnek kell lennie, mint {{maximum}} (vagy egyenlőnek kell lennie)'
          : 'Kevesebbnek kell lennie, mint {{maximum}}',
        vars,
      )
    case 'string': {
      const word = exact
        ? 'exactly'
        : small
          ? inclusive
            ? 'at least'
            : 'over'
          : inclusive
            ? 'at most'
            : 'under'
      return `String must contain ${word} ${String(bound)} character(s)`
    }
    case 'array': {
      const word = exact
        ? 'exactly'
        : small
          ? inclusive
            ? 'at least'
            : 'more than'
          : inclusive
            ? 'at most'
            : 'less than'
      return `Array must contain ${word} ${String(bound)} element(s)`
    }
    case 'date': {
      const word = exact
        ? 'exactly'
        : small
          ? inclusive
            ? 'greater than or equal to'
            : 'greater than'
          : inclusive
            ? 'smaller than or equal to'
            : 'smaller than'
      return `Date must be ${word} ${dateText(bound)}`
    }
    default:
      return 'Érvénytelen'
  }
}

/** The Hungarian message of one failure. */
export function hungarianMessage(issue: Issue): string {
  switch (issue.code) {
    case 'invalid_type': {
      const input = issue.input
      if (input === undefined || input === null) return 'Kötelező'
      if (issue.expected === 'date' && input instanceof Date) return 'Érvénytelen dátum'
      if (issue.expected === 'number' && typeof input === 'number' && !Number.isNaN(input))
        return 'Number must be finite'
      return 'Érvénytelen'
    }
    case 'invalid_value': {
      // An enumeration left empty is a missing value, not a wrong one.
      if (issue.input === undefined || issue.input === null) return 'Kötelező'
      const values = issue.values as readonly unknown[]
      if (values.length === 1)
        return fill('Érvénytelen, várt érték: {{expected}}', { expected: String(values[0]) })
      return fill("Érvénytelen. Értékkészlet: {{- options}}, érték: '{{received}}'", {
        options: quoteList(values),
        received: String(issue.input),
      })
    }
    case 'unrecognized_keys':
      return fill('Érvénytelen kulcs: {{- keys}}', {
        keys: (issue.keys as string[]).map((k) => `'${k}'`).join(', '),
      })
    case 'invalid_union': {
      const withOptions = issue as { options?: readonly unknown[]; note?: string }
      if (withOptions.options)
        return fill('Érvénytelen. Értékkészlet: {{- options}}', {
          options: quoteList(withOptions.options),
        })
      return 'Érvénytelen'
    }
    case 'invalid_format': {
      const format = issue.format
      if (format === 'starts_with')
        return `Érvénytelen: "${String((issue as { prefix?: string }).prefix)}"-el kell kezdődnie`
      if (format === 'ends_with')
        return `Érvénytelen: "${String((issue as { suffix?: string }).suffix)}"-el kell végződnie`
      const name = FORMAT_NAMES[format]
      return name ? `Érvénytelen ${name}` : 'Érvénytelen'
    }
    case 'too_small':
    case 'too_big':
      return sizeMessage(issue)
    case 'not_multiple_of':
      return fill('A számnak oszthatónak kell lennie {{multipleOf}}-el', {
        multipleOf: issue.divisor,
      })
    default:
      return 'Érvénytelen'
  }
}

/** "items", 0, "name" reads items[0].name: the path form of the form state. */
export function formatPath(path: readonly PropertyKey[]): string {
  let out = ''
  for (const segment of path) {
    if (typeof segment === 'number') out += `[${segment}]`
    else out += out === '' ? String(segment) : `.${String(segment)}`
  }
  return out
}

function collect(
  issues: readonly z.core.$ZodIssue[],
  prefix: PropertyKey[],
  into: Map<string, string[]>,
) {
  for (const issue of issues) {
    const path = [...prefix, ...issue.path]
    // A union's own failure says little; its members' failures say what is wrong.
    if (issue.code === 'invalid_union' && issue.errors.length > 0) {
      for (const member of issue.errors) collect(member, path, into)
      continue
    }
    const key = formatPath(path)
    const list = into.get(key) ?? []
    list.push(issue.message)
    into.set(key, list)
  }
}

/** Failures grouped by path, in the order they were found. */
export function groupIssues(issues: readonly z.core.$ZodIssue[]): Map<string, string[]> {
  const out = new Map<string, string[]>()
  collect(issues, [], out)
  return out
}

/** Validates a value set; an empty map means valid. */
export async function validateValues(
  schema: z.ZodType,
  values: unknown,
): Promise<{ value?: unknown; errors: Map<string, string[]> }> {
  const result = await schema.safeParseAsync(values, { error: (issue) => hungarianMessage(issue) })
  if (result.success) return { value: result.data, errors: new Map() }
  return { errors: groupIssues(result.error.issues) }
}

/** The schema in the form vee-validate validates with. */
export function toFormSchema<T extends Record<string, unknown>>(
  schema: z.ZodType,
): TypedSchema<T, T> {
  return {
    __type: 'VVTypedSchema',
    async parse(values) {
      const { value, errors } = await validateValues(schema, values)
      const list: TypedSchemaError[] = [...errors].map(([path, messages]) => ({
        path,
        errors: messages,
      }))
      return { value: value as T | undefined, errors: list }
    },
    describe(path) {
      return describeField(schema, path === undefined ? '' : String(path))
    },
  }
}
