export {
  Role,
  Permission,
  PERMISSION_FAMILIES,
  IDENTITY_DEFAULT_ROLES,
  ROLE_LABEL_NAMESPACE,
} from './roles'
export type { PermissionName } from './roles'
export { allowedByGroups, allowedByRole, bareRoleName } from './guard'
export { decodeTokenPayload, tokenRoles } from './token'
export { AuthHelper, authHooks, LOGGED_OUT_WINDOW } from './auth-helper'
export { default as GroupGuard } from './GroupGuard.vue'
export { default as RoleGuard } from './RoleGuard.vue'
