// The attribute cells of the customer profile: label key, icon and the text shown.
import type { Component } from 'vue'
import {
  Calendar,
  Palette,
  Receipt,
  Scissors,
  Share2,
  Sun,
  User as UserIcon,
} from 'lucide-vue-next'
import { valueText } from '@/core/i18n/value-text'
import { UserHelper, type GridText, type Person } from '@/lib/user-helper'

const ICONS: Record<string, Component> = {
  user: UserIcon,
  scissors: Scissors,
  palette: Palette,
  sun: Sun,
  receipt: Receipt,
  calendar: Calendar,
  'share-2': Share2,
}

export interface ProfileCell {
  property: string
  label: string
  icon?: Component
  value: GridText
}

function optionText(value: unknown): string {
  if (value === undefined || value === null || value === '' || value === false) return 'N/A'
  return valueText('option', value)
}

export function profileCells(user: Person): ProfileCell[] {
  return UserHelper.getGrid().map((row) => ({
    property: row.property,
    label: `users.${row.property}.title`,
    icon: ICONS[row.icon],
    value: row.skipOption && row.formatter ? row.formatter(user) : optionText(user[row.property]),
  }))
}
