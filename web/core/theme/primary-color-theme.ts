import type { Company } from '@/services/models'

export const DEFAULT_PRIMARY_COLOR = '328 93% 46%'

/** Applies the company's brand colour (HSL components as one text) to the page. */
export const PrimaryColorTheme = {
  init(company: Company | null | undefined): void {
    const colour =
      typeof company?.primaryColor === 'string' && company.primaryColor.trim() !== ''
        ? company.primaryColor
        : DEFAULT_PRIMARY_COLOR
    document.documentElement.style.setProperty('--primary', colour)
  },
}
