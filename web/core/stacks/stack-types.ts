// One of the product's containers as the stack manager answers it; every value is text.
export interface ContainerInfo {
  id: string
  name: string
  image?: string
  imageName?: string
  imageTag?: string
  imageHash?: string
  status?: string
  state: string
  createdAt?: string
  ports: string
  cpuPercent: string
  memUsage: string
  memPercent?: string
  netIo: string
  blockIo?: string
  pids?: string
}

/** The container list of the open stack views is loaded again this often. */
export const CONTAINER_REFRESH_MS = 10_000
