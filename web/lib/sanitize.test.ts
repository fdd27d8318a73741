// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest'
import DOMPurify from 'dompurify'
import { sanitizeHtml } from './sanitize'

describe('sanitizeHtml', () => {
  afterEach(() => vi.restoreAllMocks())

  it('escapes the markup when the sanitiser cannot run here', () => {
    vi.spyOn(DOMPurify, 'isSupported', 'get').mockReturnValue(false)
    expect(sanitizeHtml('<img src=x onerror="alert(1)">&')).toBe(
      '&#60;img src=x onerror=&#34;alert(1)&#34;&#62;&#38;',
    )
  })
})
