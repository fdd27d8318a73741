// The local stacks this station runs, and the two of them that follow the newest
// image of their tag. The registry host must equal the one the stack files name.
import { buildSettings } from '@/lib/settings'

export const STACK_NAMES = ['orvanta-api', 'orvanta-db', 'orvanta-replication'] as const
export type StackName = (typeof STACK_NAMES)[number]

export interface StackUpdateTarget {
  stack: string
  image: string
  serviceName: string
}

export function registryHost(): string {
  return buildSettings.containerRegistryHost
}

/** The updatable stacks in their order; `orvanta-db` is never among them. */
export function stackUpdateTargets(host: string = registryHost()): StackUpdateTarget[] {
  return [
    {
      stack: 'orvanta-api',
      image: `${host}/brenmoor/brenmoor-api:develop`,
      serviceName: 'orvanta-api_orvanta-api',
    },
    {
      stack: 'orvanta-replication',
      image: `${host}/orvanta/replication:latest`,
      serviceName: 'orvanta-replication_orvanta-replication',
    },
  ]
}

export const UPDATABLE_STACKS: readonly string[] = stackUpdateTargets('').map((t) => t.stack)

export function isUpdatableStack(name: string): boolean {
  return UPDATABLE_STACKS.includes(name)
}
