/** Marks a literal as a message key for code that passes keys around as data. */
export function messageKey<K extends string>(key: K): K {
  return key
}
